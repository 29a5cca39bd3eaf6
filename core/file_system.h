#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quillmark {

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
};

class PosixFileSystem : public FileSystem {
public:
    std::error_code rename(const std::string& from, const std::string& to) override;
    std::unique_ptr<FileReader> openFile(const std::string& path) override;
    std::error_code syncFolder(const std::string& folder) override;

protected:
    // Seams for tests: file systems that refuse the flag cannot be made on
    // demand, nor can another program be timed into the fallback.
    // renameat2(RENAME_NOREPLACE); 0 or an errno value.
    virtual int renameNoReplace(const char* from, const char* to);
    // link(); 0 or an errno value.
    virtual int hardLink(const char* from, const char* to);
    // fsync() of an open folder; 0 or an errno value. A seam so that tests
    // can see which descriptor is synced, and when, on a real disk.
    virtual int syncDescriptor(int fd);

private:
    std::error_code linkThenUnlink(const char* from, const char* to, int refusal);
};

}  // namespace quillmark
