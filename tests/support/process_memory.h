#pragma once

// This process's resident size and the peak of it so far, in kB, as
// /proc/self/status tells them; -1 where it cannot be read. A forked child
// starts with its peak at its current size, so the growth of the peak in a
// child is its work's alone.
long residentKilobytes();
long peakResidentKilobytes();
