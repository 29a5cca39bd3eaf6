/*
 * Snapshots a path's inode, size, modification time and bytes, so that a file rewritten with equal
 * content can still be told from an untouched one.
 */
#include "tests/desktop/harness/file_state.h"

#include <fstream>
#include <iterator>

bool FileState::operator==(const FileState& other) const
{
    return inode == other.inode && size == other.size && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec && content == other.content;
}

std::optional<FileState> stateOf(const std::string& path)
{
    struct stat info {};
    // lstat does not follow a symbolic link.
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    return FileState{info.st_ino, info.st_size, info.st_mtim, std::string(std::istreambuf_iterator<char>(in), {})};
}
