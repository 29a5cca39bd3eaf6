#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// What a test's guard process needs when it stays behind as the parent
// (PR_SET_CHILD_SUBREAPER) of all that the test starts.

// The pids whose parent is this process, from /proc.
std::vector<pid_t> ownChildren();
// Reaps the orphans that come to us meanwhile, until `child` itself ends;
// its exit status, or 1 when a signal ended it.
int waitForChild(pid_t child);
// Kills every process left to us, and those that come to us as the killed
// ones' orphans, for at most 10 s.
void endLeftovers();
// Mount points below `root`, deepest first, from /proc/self/mounts (where
// a space in a path is written \040).
std::vector<std::string> mountsBelow(const std::string& root);
