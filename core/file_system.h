#pragma once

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

// Every disk access of the core goes through this, so tests can put
// faults in its way. Paths are byte strings.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Renames a file or folder. Never replaces an existing target.
    virtual std::error_code rename(const std::string& from, const std::string& to) = 0;
    // True for an existing regular file (symbolic links followed).
    virtual bool isFile(const std::string& path) = 0;
    // The whole file; throws FileOpenError.
    virtual std::string readAll(const std::string& path) = 0;
};

class PosixFileSystem : public FileSystem {
public:
    std::error_code rename(const std::string& from, const std::string& to) override;
    bool isFile(const std::string& path) override;
    std::string readAll(const std::string& path) override;

protected:
    // renameat2(RENAME_NOREPLACE); 0 or an errno value. A seam for tests:
    // file systems that refuse the flag cannot be made on demand.
    virtual int renameNoReplace(const char* from, const char* to);
};

}  // namespace quillmark
