#pragma once

#include <sys/stat.h>

#include <ctime>
#include <optional>
#include <string>

// What a drag's source could change about a file: where it is, and what is
// in it. A drop must leave both as they were.
struct FileState {
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    std::string content;

    bool operator==(const FileState& other) const;
};

// The state of the file at `path` (bytes, not followed if a link), or none
// when there is no such file.
std::optional<FileState> stateOf(const std::string& path);
