#pragma once

#include <set>
#include <string>

// A fresh folder under $TMPDIR, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder with its trailing '/'.
    const std::string& path() const { return path_; }
    // Creates a file holding `content`; returns its full path.
    std::string write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    // Names directly in the folder, as bytes.
    std::set<std::string> names() const;

private:
    std::string path_;
};
