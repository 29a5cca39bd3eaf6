/*
 * Makes a uniquely named folder, reads and writes files in it by name, and removes the whole tree
 * in the destructor. Names are appended to path_, which therefore ends in a slash.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quillmark-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer that ends in a
    // null.
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = std::string(buffer.data()) + "/";
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& content) const
{
    const auto full = path_ + name;
    std::ofstream out(full, std::ios::binary);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + full);
    return full;
}

std::string TempDir::read(const std::string& name) const
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path_ + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> TempDir::names() const
{
    std::set<std::string> result;
    for (const auto& item : std::filesystem::directory_iterator(path_))
        result.insert(item.path().filename().string());
    return result;
}
