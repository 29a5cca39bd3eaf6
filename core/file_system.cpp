#include "core/file_system.h"

#include "core/folder_part.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <unordered_set>
#include <utility>

namespace quillmark {

namespace {

std::error_code errnoCode(int value) { return {value, std::generic_category()}; }

bool holdsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where the kernel or the FUSE file system does not know the flag.
bool flagRefused(int err) { return err == EINVAL || err == ENOSYS || err == ENOTSUP; }

// Where the file system makes no links: FAT and exFAT answer EPERM, rclone
// EIO, others ENOTSUP or ENOSYS; EMLINK is a file that has all the links
// it may have.
bool linkRefused(int err)
{
    return err == EPERM || err == EIO || err == ENOTSUP || err == ENOSYS || err == EMLINK;
}

// A descriptor that is closed on every way out. Closing one that was opened
// for reading, or on an empty file, writes nothing that could fail.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// A folder open for reading, closed on every way out.
struct FolderCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using UniqueFolder = std::unique_ptr<DIR, FolderCloser>;

class PosixFileReader : public FileReader {
public:
    PosixFileReader(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}

    std::size_t read(void* buffer, std::size_t size) override
    {
        for (;;) {
            const ssize_t got = ::read(fd_.get(), buffer, size);
            if (got >= 0)
                return static_cast<std::size_t>(got);
            if (errno != EINTR)
                throw FileOpenError(path_);
        }
    }

private:
    UniqueFd fd_;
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

std::string_view folderOf(std::string_view path)
{
    if (path.find_last_not_of('/') == std::string_view::npos)
        return "/";
    const auto length = folderLength(path, PathStyle::Posix, FinalSlash::endsTheName);
    return length == 0 ? "./" : path.substr(0, length);
}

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

const char* renameStepName(RenameStep step)
{
    switch (step) {
    case RenameStep::noReplaceFlag:
        return "RENAME_NOREPLACE";
    case RenameStep::linkThenUnlink:
        return "link+unlink";
    case RenameStep::exclusiveCheckThenRename:
        return "O_EXCL check+rename";
    case RenameStep::checkThenRename:
        return "lstat check+rename";
    }
    return "?";
}

int PosixFileSystem::renameNoReplace(const char* from, const char* to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0 ? 0 : errno;
}

int PosixFileSystem::hardLink(const char* from, const char* to)
{
    return ::link(from, to) == 0 ? 0 : errno;
}

int PosixFileSystem::removeName(const char* path)
{
    return ::unlink(path) == 0 ? 0 : errno;
}

int PosixFileSystem::statName(const char* path, struct stat* st)
{
    return ::lstat(path, st) == 0 ? 0 : errno;
}

int PosixFileSystem::reserveName(const char* path)
{
    const UniqueFd fd(::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    return fd ? 0 : errno;
}

int PosixFileSystem::plainRename(const char* from, const char* to)
{
    return ::rename(from, to) == 0 ? 0 : errno;
}

// Step 2, for file systems without RENAME_NOREPLACE. link() fails if the
// new name exists, so no file can be replaced. The window it leaves: a
// file that another program renames onto the old name between the identity
// check and the unlink is unlinked in place of ours.
//
// Where the file system makes up an inode number per name (sshfs, FUSE
// exFAT and FAT), the two names of one file cannot be shown to be one: the
// link is taken back and `refused` sends the rename on to step 3. The
// window there: a file that another program puts at the new name between
// our link and the take-back is removed in place of our link.
int PosixFileSystem::linkThenUnlink(const char* from, const char* to, const struct stat& before,
                                    bool* refused)
{
    if (const int err = hardLink(from, to)) {
        *refused = linkRefused(err);
        return err;
    }
    struct stat oldName {}, newName {};
    // With the old name gone or replaced, the file lives on only at the
    // new name: nothing of ours may be removed.
    if (const int err = statName(from, &oldName))
        return err;
    if (!sameFile(oldName, before))
        return EBUSY;
    if (const int err = statName(to, &newName))
        return err;
    if (!sameFile(oldName, newName)) {
        // A name with other links is another program's file, put there
        // since our link.
        if (newName.st_nlink > 1)
            return EBUSY;
        if (const int err = removeName(to))
            return err;
        *refused = true;
        return 0;
    }
    if (const int err = removeName(from)) {
        removeName(to);
        return err;
    }
    return 0;
}

// Step 3, for file systems that make no links either. Whether the new name
// is free is asked with an exclusive create, which the file system decides
// itself (FUSE passes O_EXCL on, and sshfs has the server create the file),
// where a look-up could be answered from a stale cache. The empty file is
// removed again before the rename rather than renamed over: rclone's write
// cache uploads such a file after the rename, over the photo. The window,
// from the create to the rename: what another program writes into the
// empty file is removed with it, and a file it creates at the name after
// the removal is replaced.
int PosixFileSystem::exclusiveCheckThenRename(const char* from, const char* to)
{
    if (const int err = reserveName(to))
        return err;
    if (const int err = removeName(to))
        return err;
    return plainRename(from, to);
}

// The last step for a folder, which cannot be linked. A folder made with
// mkdir is no safe reservation: on fusefat, a folder renamed over one lost
// its files. The window: an empty folder that appears at the new name
// between the check and the rename is replaced (a file there makes the
// rename fail).
int PosixFileSystem::checkThenRename(const char* from, const char* to)
{
    struct stat existing {};
    const int err = statName(to, &existing);
    if (err == 0)
        return EEXIST;
    if (err != ENOENT)
        return err;
    return plainRename(from, to);
}

void PosixFileSystem::worked(std::string_view folder, RenameStep step, bool isFolder)
{
    lastStep_ = step;
    // A folder's step says nothing of what the folder's files can take;
    // the flag is where every rename starts anyway.
    if (!isFolder && step != RenameStep::noReplaceFlag && !firstStepIn_.contains(folder))
        firstStepIn_.emplace(folder, step);
}

// The steps in the order of systemd's rename_noreplace() and gnulib's
// renameatu(), from `first` on: each is taken where the one before is
// refused by the file system, and any other failure is the answer. Step 1,
// the flag, leaves no window: the kernel or the file system decides.
std::error_code PosixFileSystem::renameFrom(RenameStep first, std::string_view folder, const char* from,
                                            const char* to)
{
    if (first == RenameStep::noReplaceFlag) {
        const int err = renameNoReplace(from, to);
        if (err == 0) {
            worked(folder, RenameStep::noReplaceFlag, false);
            return {};
        }
        if (!flagRefused(err))
            return errnoCode(err);
    }
    struct stat before {};
    if (const int err = statName(from, &before))
        return errnoCode(err);
    const bool isFolder = S_ISDIR(before.st_mode);
    RenameStep step = isFolder ? RenameStep::checkThenRename : first;
    int err = 0;
    if (step == RenameStep::noReplaceFlag || step == RenameStep::linkThenUnlink) {
        bool refused = false;
        err = linkThenUnlink(from, to, before, &refused);
        step = refused ? RenameStep::exclusiveCheckThenRename : RenameStep::linkThenUnlink;
    }
    if (step == RenameStep::exclusiveCheckThenRename)
        err = exclusiveCheckThenRename(from, to);
    else if (step == RenameStep::checkThenRename)
        err = checkThenRename(from, to);
    if (err != 0)
        return errnoCode(err);
    worked(folder, step, isFolder);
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
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return errnoCode(errno);
    // The fsync gives the answer: closing writes nothing.
    const int err = syncDescriptor(fd.get());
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
    const std::string_view folder = folderOf(to);
    RenameStep first = RenameStep::noReplaceFlag;
    if (!firstStepIn_.empty())
        if (const auto known = firstStepIn_.find(folder); known != firstStepIn_.end())
            first = known->second;
    return renameFrom(first, folder, from.c_str(), to.c_str());
}

bool sameFile(const FileIdentity& then, const FileIdentity& now)
{
    if (then.device != now.device)
        return false;
    if (then.inode == now.inode)
        return true;
    return !then.inodeKept && then.size == now.size && then.modifiedNs == now.modifiedNs;
}

std::error_code PosixFileSystem::identify(const std::string& path, FileIdentity& identity)
{
    if (holdsNul(path))
        return errnoCode(EINVAL);
    struct stat st {};
    if (const int err = statName(path.c_str(), &st))
        return errnoCode(err);
    const auto device = static_cast<std::uint64_t>(st.st_dev);
    auto kept = inodesKeptOn_.find(device);
    if (kept == inodesKeptOn_.end()) {
        const std::string folder = path.substr(0, folderLength(path, PathStyle::Posix));
        kept = inodesKeptOn_.emplace(device, keepsInodeNumbers(folder.empty() ? "." : folder.c_str())).first;
    }
    identity = {device, static_cast<std::uint64_t>(st.st_ino), static_cast<std::int64_t>(st.st_size),
                static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, kept->second};
    return {};
}

bool PosixFileSystem::keepsInodeNumbers(const char* folder)
{
    constexpr decltype(statfs::f_type) fuseMagic = 0x65735546;
    struct statfs fs {};
    return ::statfs(folder, &fs) != 0 || fs.f_type != fuseMagic;
}

std::unique_ptr<FileReader> PosixFileSystem::openFile(const std::string& path)
{
    if (holdsNul(path))
        return nullptr;
    // One open decides, so the path cannot change kind between a test and
    // the open. O_NONBLOCK keeps a FIFO from blocking the open.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
        if (regularFileMayBeThere(path, errno))
            throw FileOpenError(path);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    return std::make_unique<PosixFileReader>(std::move(fd), path);
}

std::vector<std::error_code> FileSystem::lookUpNames(const std::vector<NameQuery>& queries)
{
    return PosixFileSystem().lookUpNames(queries);
}

int PosixFileSystem::statFollowed(const char* path, struct stat* st)
{
    return ::stat(path, st) == 0 ? 0 : errno;
}

int PosixFileSystem::listFolder(const char* folder, std::vector<std::string>* names)
{
    const UniqueFolder dir(::opendir(folder));
    if (!dir)
        return errno;
    while (const dirent* entry = ::readdir(dir.get()))
        names->emplace_back(entry->d_name);
    return 0;
}

std::error_code PosixFileSystem::lookUpName(const NameQuery& query)
{
    const std::string path(query.path);
    if (holdsNul(path))
        return errnoCode(EINVAL);
    struct stat st {};
    if (const int err = query.folderOnly ? statFollowed(path.c_str(), &st) : statName(path.c_str(), &st))
        return errnoCode(err);
    if (!query.folderOnly)
        return {};
    return S_ISDIR(st.st_mode) ? std::error_code{} : errnoCode(ENOTDIR);
}

std::vector<std::error_code> PosixFileSystem::lookUpNames(const std::vector<NameQuery>& queries)
{
    // A folder-only query is never answered by a listing: the listing does
    // not say which names are folders.
    const auto folderOfQuery = [](const NameQuery& query) { return query.path.substr(0, folderLength(query.path)); };
    std::unordered_map<std::string_view, std::size_t> namesIn;
    for (const auto& query : queries)
        if (!query.folderOnly)
            ++namesIn[folderOfQuery(query)];
    // The names of each folder worth a listing; none where it cannot be read.
    using Names = std::unordered_set<std::string, StringHash, std::equal_to<>>;
    std::unordered_map<std::string_view, Names> listed;
    for (const auto& [folder, count] : namesIn) {
        if (count < namesWorthAListing)
            continue;
        std::vector<std::string> names;
        listFolder(std::string(folder).c_str(), &names);
        listed.emplace(folder, Names(std::make_move_iterator(names.begin()), std::make_move_iterator(names.end())));
    }
    std::vector<std::error_code> answers;
    answers.reserve(queries.size());
    for (const auto& query : queries) {
        const auto folder = query.folderOnly ? listed.end() : listed.find(folderOfQuery(query));
        const bool seen =
            folder != listed.end() && folder->second.contains(query.path.substr(folderLength(query.path)));
        answers.push_back(seen ? std::error_code{} : lookUpName(query));
    }
    return answers;
}

}  // namespace quillmark
