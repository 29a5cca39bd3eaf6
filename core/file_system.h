#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

struct stat;

namespace quillmark {

// The folder whose entries name `path`, with its trailing '/': "./" for a
// bare name. A path that ends in '/' names a folder, which is an entry of
// the folder above.
std::string_view folderOf(std::string_view path);

// Hashes the folders or names that a set or map keeps as std::string by a
// view, so that a look-up needs no copy of the one asked for (with
// std::equal_to<>).
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept
    {
        return std::hash<std::string_view>{}(text);
    }
};

// Thrown when a file cannot be opened or read.
class FileOpenError : public std::runtime_error {
public:
    explicit FileOpenError(const std::string& path);
    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

// A file open for reading, read front to back.
class FileReader {
public:
    virtual ~FileReader() = default;
    // Up to `size` bytes into `buffer`; 0 at the end of the file. Throws
    // FileOpenError when the file cannot be read.
    virtual std::size_t read(void* buffer, std::size_t size) = 0;
};

// Bytes already in memory, read as if they were a file.
class MemoryFileReader : public FileReader {
public:
    explicit MemoryFileReader(std::string bytes);
    std::size_t read(void* buffer, std::size_t size) override;

private:
    std::string bytes_;
    std::size_t offset_ = 0;
};

// Which file a name leads to: two names with the same device and inode
// number are one file. A FUSE file system (sshfs, rclone) makes its
// numbers up and may give a file another one once the kernel has
// forgotten it, so there the file's size and modification time also
// stand for the file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool inodeKept = true;  // the file system keeps a file's number
    bool operator==(const FileIdentity&) const = default;
};

// Whether `now` is still the file that `then` was.
bool sameFile(const FileIdentity& then, const FileIdentity& now);

// Every disk access of the core goes through this, so tests can put
// faults in its way. Paths are byte strings.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Renames a file or folder. Never replaces an existing target.
    virtual std::error_code rename(const std::string& from, const std::string& to) = 0;
    // The regular file at `path` (symbolic links followed), open for
    // reading; nullptr when the path names anything else or nothing.
    // Throws FileOpenError when a regular file is there but cannot be opened.
    virtual std::unique_ptr<FileReader> openFile(const std::string& path) = 0;
    // Writes the folder's entries to the disk, so that renames made in it
    // survive a pulled card or a power cut. Success also where the file
    // system cannot sync a folder at all.
    virtual std::error_code syncFolder(const std::string& folder) = 0;
    // The file or folder that `path` names, a symbolic link itself rather
    // than what it points to.
    virtual std::error_code identify(const std::string& path, FileIdentity& identity) = 0;

    // One path that lookUpNames asks about. `folderOnly`: the path was
    // given with a final '/', so only a folder (or a link to one) answers.
    struct NameQuery {
        std::string_view path;
        bool folderOnly = false;
    };
    // For each query, in order: no error when an entry of that name is
    // there (a file, a folder or a symbolic link, which is not followed),
    // else why not. A file system that does not answer itself is asked as
    // this machine's disk.
    virtual std::vector<std::error_code> lookUpNames(const std::vector<NameQuery>& queries);
};

// The ways PosixFileSystem renames an entry, strongest first. Each never
// replaces an entry that exists; they differ in what the file system must
// offer and in how narrow a window they leave to another program.
enum class RenameStep {
    noReplaceFlag,             // renameat2(RENAME_NOREPLACE)
    linkThenUnlink,            // link() to the new name, unlink() of the old
    exclusiveCheckThenRename,  // the new name created with O_EXCL and removed, then rename()
    checkThenRename,           // a folder: the new name looked up, then rename()
};

// "RENAME_NOREPLACE", "link+unlink", "O_EXCL check+rename", "lstat check+rename".
const char* renameStepName(RenameStep step);

// Renames through the steps of RenameStep, from the strongest that the
// file system takes; a step that fails undoes what it made, so that a
// failed rename leaves the folder as it was.
class PosixFileSystem : public FileSystem {
public:
    std::error_code rename(const std::string& from, const std::string& to) override;
    std::unique_ptr<FileReader> openFile(const std::string& path) override;
    std::error_code syncFolder(const std::string& folder) override;
    std::error_code identify(const std::string& path, FileIdentity& identity) override;
    // A folder that many of the names are in is listed once, and only a
    // name not seen there is looked up alone (a FAT card lists names in
    // another case than they were asked in, an unreadable folder lists
    // none): 10,000 photos of one folder then cost one listing, not 10,000
    // calls, which on a network mount each go to the server.
    std::vector<std::error_code> lookUpNames(const std::vector<NameQuery>& queries) override;

    // As many names of one folder as make a listing worth it.
    static constexpr std::size_t namesWorthAListing = 16;

    // The step that made the latest rename that worked; none before one.
    std::optional<RenameStep> lastStep() const { return lastStep_; }

protected:
    // Seams for tests: file systems that refuse the flag or links, or that
    // make up inode numbers, cannot be made on demand, nor can another
    // program be timed into a step. Each returns 0 or an errno value.
    // renameat2(RENAME_NOREPLACE).
    virtual int renameNoReplace(const char* from, const char* to);
    // link().
    virtual int hardLink(const char* from, const char* to);
    // unlink(): the old name after a link, or what a step made.
    virtual int removeName(const char* path);
    // lstat().
    virtual int statName(const char* path, struct stat* st);
    // open(O_CREAT | O_EXCL) of an empty file, closed again.
    virtual int reserveName(const char* path);
    // rename(), which replaces.
    virtual int plainRename(const char* from, const char* to);
    // fsync() of an open folder. A seam so that tests can see which
    // descriptor is synced, and when, on a real disk.
    virtual int syncDescriptor(int fd);
    // stat(), which follows a symbolic link: a folder-only query.
    virtual int statFollowed(const char* path, struct stat* st);
    // The names of a folder's entries, read with opendir() and readdir()
    // and closed again, into `names`.
    virtual int listFolder(const char* folder, std::vector<std::string>* names);
    // Whether the file system that holds `folder` keeps a file's inode
    // number for as long as the file lives: not a FUSE one.
    virtual bool keepsInodeNumbers(const char* folder);

private:
    std::error_code renameFrom(RenameStep first, std::string_view folder, const char* from,
                               const char* to);
    int linkThenUnlink(const char* from, const char* to, const struct stat& before, bool* refused);
    int exclusiveCheckThenRename(const char* from, const char* to);
    int checkThenRename(const char* from, const char* to);
    void worked(std::string_view folder, RenameStep step, bool isFolder);
    std::error_code lookUpName(const NameQuery& query);

    // Per folder of new names, the first step that worked for a file
    // there: a network folder pays for the refused steps once, not once
    // per file.
    std::unordered_map<std::string, RenameStep, StringHash, std::equal_to<>> firstStepIn_;
    // Per device, keepsInodeNumbers(): asked once, not once per file.
    std::unordered_map<std::uint64_t, bool> inodesKeptOn_;
    std::optional<RenameStep> lastStep_;
};

}  // namespace quillmark
