/*
 * Reads folders into a Files map and writes such a map back to disk. Both readers share addEntry,
 * which gives folders a trailing slash, and writeFiles uses that slash to tell them from files.
 */
#include "tests/support/folder_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// A file that cannot be opened is entered with empty content.
void addEntry(Files& files, const std::filesystem::directory_entry& entry, const std::string& name)
{
    if (entry.is_directory()) {
        files.emplace(name + "/", "");
    } else {
        std::ifstream in(entry.path(), std::ios::binary);
        files.emplace(name, std::string(std::istreambuf_iterator<char>(in), {}));
    }
}

}  // namespace

Files filesIn(const std::string& folder)
{
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        addEntry(files, entry, entry.path().filename().string());
    return files;
}

Files filesBelow(const std::string& root)
{
    Files files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        addEntry(files, entry, entry.path().lexically_relative(root).string());
    return files;
}

void writeFiles(const std::string& root, const Files& files)
{
    // The map's order puts a folder before what it holds, as \"a/\" sorts before \"a/b\", so each
    // listed folder exists before its files are written. Names are appended to root as they are,
    // so root must end in a slash.
    for (const auto& [name, content] : files) {
        if (name.ends_with('/')) {
            std::filesystem::create_directory(root + name);
        } else {
            std::ofstream out(root + name, std::ios::binary);
            out << content;
        }
    }
}

std::string describe(const Files& files)
{
    std::string text;
    for (const auto& [name, content] : files)
        text += name + "=" + content + " ";
    return text;
}
