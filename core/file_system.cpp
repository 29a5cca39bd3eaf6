#include "core/file_system.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmark {

namespace {

std::error_code errnoCode(int value) { return {value, std::generic_category()}; }

// For file systems without RENAME_NOREPLACE: link() fails if the target
// exists, so there is no moment in which another file can be replaced.
std::error_code linkThenUnlink(const char* from, const char* to, int refusal)
{
    struct stat st {};
    if (::lstat(from, &st) != 0)
        return errnoCode(errno);
    if (S_ISDIR(st.st_mode))
        return errnoCode(refusal);  // folders cannot be hard-linked
    if (::link(from, to) != 0)
        return errnoCode(errno);
    if (::unlink(from) != 0) {
        const int err = errno;
        ::unlink(to);
        return errnoCode(err);
    }
    return {};
}

}  // namespace

FileOpenError::FileOpenError(const std::string& path)
    : std::runtime_error("Impossible d'ouvrir le fichier " + path)
    , path_(path)
{
}

int PosixFileSystem::renameNoReplace(const char* from, const char* to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0 ? 0 : errno;
}

std::error_code PosixFileSystem::rename(const std::string& from, const std::string& to)
{
    const int err = renameNoReplace(from.c_str(), to.c_str());
    if (err == EINVAL)
        return linkThenUnlink(from.c_str(), to.c_str(), err);
    return err == 0 ? std::error_code{} : errnoCode(err);
}

bool PosixFileSystem::isFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string PosixFileSystem::readAll(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw FileOpenError(path);

    // Read straight into the string; the size from fstat is only a hint,
    // the loop goes on until end of file.
    struct stat st {};
    std::size_t capacity = 1 << 16;
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        capacity = static_cast<std::size_t>(st.st_size) + 1;

    std::string bytes(capacity, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (got > 0) {
            used += static_cast<std::size_t>(got);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            throw FileOpenError(path);
        }
    }
    bytes.resize(used);
    ::close(fd);
    return bytes;
}

}  // namespace quillmark
