#include "core/file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmark {

namespace {

std::error_code errnoCode(int value) { return {value, std::generic_category()}; }

bool holdsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

class PosixFileReader : public FileReader {
public:
    PosixFileReader(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~PosixFileReader() override { ::close(fd_); }
    PosixFileReader(const PosixFileReader&) = delete;
    PosixFileReader& operator=(const PosixFileReader&) = delete;

    std::size_t read(void* buffer, std::size_t size) override
    {
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, size);
            if (got >= 0)
                return static_cast<std::size_t>(got);
            if (errno != EINTR)
                throw FileOpenError(path_);
        }
    }

private:
    int fd_;
    std::string path_;
};

// Why an open failed decides between silence and an error: only a regular
// file that is there but cannot be opened is worth telling the user about.
bool regularFileMayBeThere(const std::string& path, int openError)
{
    if (openError == ENOENT || openError == ENOTDIR || openError == ENXIO)
        return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return S_ISREG(st.st_mode);
    return errno != ENOENT && errno != ENOTDIR;
}

}  // namespace

FileOpenError::FileOpenError(const std::string& path)
    : std::runtime_error("Impossible d'ouvrir le fichier " + path)
    , path_(path)
{
}

MemoryFileReader::MemoryFileReader(std::string bytes) : bytes_(std::move(bytes)) {}

std::size_t MemoryFileReader::read(void* buffer, std::size_t size)
{
    const std::size_t n = std::min(size, bytes_.size() - offset_);
    std::memcpy(buffer, bytes_.data() + offset_, n);
    offset_ += n;
    return n;
}

int PosixFileSystem::renameNoReplace(const char* from, const char* to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0 ? 0 : errno;
}

int PosixFileSystem::hardLink(const char* from, const char* to)
{
    return ::link(from, to) == 0 ? 0 : errno;
}

// For file systems without RENAME_NOREPLACE: link() fails if the target
// exists, so there is no moment in which another file can be replaced.
std::error_code PosixFileSystem::linkThenUnlink(const char* from, const char* to, int refusal)
{
    struct stat before {};
    if (::lstat(from, &before) != 0)
        return errnoCode(errno);
    if (S_ISDIR(before.st_mode))
        return errnoCode(refusal);  // folders cannot be hard-linked
    if (const int err = hardLink(from, to))
        return errnoCode(err);
    // Another program may have put a file of its own at the old name since
    // the link; unlinking would then delete that file.
    struct stat oldName {}, newName {};
    if (::lstat(from, &oldName) != 0 || ::lstat(to, &newName) != 0 || !sameFile(oldName, newName))
        return errnoCode(EBUSY);
    if (::unlink(from) != 0) {
        const int err = errno;
        ::unlink(to);
        return errnoCode(err);
    }
    return {};
}

int PosixFileSystem::syncDescriptor(int fd)
{
    for (;;) {
        if (::fsync(fd) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

std::error_code PosixFileSystem::syncFolder(const std::string& folder)
{
    // The system would sync the folder named by the bytes before the NUL.
    if (holdsNul(folder))
        return errnoCode(EINVAL);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errnoCode(errno);
    const int err = syncDescriptor(fd);
    // Closing a descriptor opened for reading writes nothing: the fsync
    // has already given the answer.
    ::close(fd);
    // Some file systems keep no folder data that fsync could write.
    if (err == 0 || err == EINVAL || err == ENOTSUP)
        return {};
    return errnoCode(err);
}

std::error_code PosixFileSystem::rename(const std::string& from, const std::string& to)
{
    // The system would take the path only up to the NUL, and so another file.
    if (holdsNul(from) || holdsNul(to))
        return errnoCode(EINVAL);
    if (from == to) {
        struct stat st {};
        return ::lstat(from.c_str(), &st) == 0 ? std::error_code{} : errnoCode(errno);
    }
    const int err = renameNoReplace(from.c_str(), to.c_str());
    if (err == EINVAL)
        return linkThenUnlink(from.c_str(), to.c_str(), err);
    return err == 0 ? std::error_code{} : errnoCode(err);
}

std::unique_ptr<FileReader> PosixFileSystem::openFile(const std::string& path)
{
    if (holdsNul(path))
        return nullptr;
    // One open decides, so the path cannot change kind between a test and
    // the open. O_NONBLOCK keeps a FIFO from blocking the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (regularFileMayBeThere(path, errno))
            throw FileOpenError(path);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    try {
        return std::make_unique<PosixFileReader>(fd, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
}

}  // namespace quillmark
