#pragma once

#include <map>
#include <string>

// Path -> content of the files in a folder, as the tests compare folders
// before and after a run; a folder's path ends in '/' and has no content.
using Files = std::map<std::string, std::string>;

// What is directly in `folder`.
Files filesIn(const std::string& folder);
// Everything below `root`, by paths relative to it.
Files filesBelow(const std::string& root);
// Makes the files and folders below `root`, which must exist.
void writeFiles(const std::string& root, const Files& files);
// One line for a failure message.
std::string describe(const Files& files);
