#pragma once

#include <QString>

// Whether something is mounted on `path`, as /proc/self/mountinfo says.
bool isMountPoint(const QString& path);
