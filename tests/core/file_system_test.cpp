#include "core/file_system.h"

#include "tests/core/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

using quillmark::FileOpenError;
using quillmark::PosixFileSystem;

namespace {

// A file system that refuses RENAME_NOREPLACE, as some network and FUSE
// file systems do.
class NoFlagFileSystem : public PosixFileSystem {
protected:
    int renameNoReplace(const char*, const char*) override { return EINVAL; }
};

TEST(PosixRename, NeverReplacesAnExistingTarget)
{
    TempDir dir;
    PosixFileSystem fs;
    const auto a = dir.write("a", "A");
    const auto b = dir.write("b", "B");
    EXPECT_EQ(fs.rename(a, b), std::errc::file_exists);
    EXPECT_EQ(dir.read("a"), "A");
    EXPECT_EQ(dir.read("b"), "B");
    EXPECT_FALSE(fs.rename(a, dir.path() + "c"));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"b", "c"}));
}

TEST(PosixRename, FallsBackToLinkAndUnlinkWithoutTheFlag)
{
    TempDir dir;
    NoFlagFileSystem fs;
    const auto a = dir.write("a", "A");
    dir.write("b", "B");

    EXPECT_EQ(fs.rename(a, dir.path() + "b"), std::errc::file_exists);
    EXPECT_EQ(dir.read("b"), "B");
    EXPECT_FALSE(fs.rename(a, dir.path() + "c"));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"b", "c"}));
    EXPECT_EQ(dir.read("c"), "A");
    EXPECT_EQ(fs.rename(dir.path() + "missing", dir.path() + "d"),
              std::errc::no_such_file_or_directory);
}

TEST(PosixRename, FolderWithoutTheFlagFailsAndStays)
{
    TempDir dir;
    NoFlagFileSystem fs;
    std::filesystem::create_directory(dir.path() + "album");
    EXPECT_EQ(fs.rename(dir.path() + "album", dir.path() + "1"), std::errc::invalid_argument);
    EXPECT_EQ(dir.names(), std::set<std::string>{"album"});

    PosixFileSystem real;
    EXPECT_FALSE(real.rename(dir.path() + "album", dir.path() + "1"));
}

TEST(PosixIsFile, OnlyExistingRegularFilesAfterLinks)
{
    TempDir dir;
    PosixFileSystem fs;
    dir.write("photo.jpg", "x");
    dir.write("a*b?.jpg", "x");
    std::filesystem::create_directory(dir.path() + "folder");
    std::filesystem::create_symlink(dir.path() + "photo.jpg", dir.path() + "link");
    std::filesystem::create_symlink(dir.path() + "nowhere", dir.path() + "dangling");

    EXPECT_TRUE(fs.isFile(dir.path() + "photo.jpg"));
    EXPECT_TRUE(fs.isFile(dir.path() + "link"));
    EXPECT_TRUE(fs.isFile(dir.path() + "a*b?.jpg"));
    EXPECT_FALSE(fs.isFile(dir.path() + "*.jpg"));  // no pattern matching
    EXPECT_FALSE(fs.isFile(dir.path() + "folder"));
    EXPECT_FALSE(fs.isFile(dir.path() + "dangling"));
    EXPECT_FALSE(fs.isFile(dir.path() + "missing"));
}

TEST(PosixReadAll, ReadsEveryByte)
{
    TempDir dir;
    PosixFileSystem fs;
    std::string content(300000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    dir.write("big", content);
    dir.write("empty", "");
    EXPECT_EQ(fs.readAll(dir.path() + "big"), content);
    EXPECT_EQ(fs.readAll(dir.path() + "empty"), "");
}

TEST(PosixReadAll, UnreadablePathsThrowTheOpenError)
{
    TempDir dir;
    PosixFileSystem fs;
    std::filesystem::create_directory(dir.path() + "folder");
    for (const std::string name : {"missing", "folder"}) {
        const auto path = dir.path() + name;
        try {
            fs.readAll(path);
            ADD_FAILURE() << name;
        } catch (const FileOpenError& e) {
            EXPECT_EQ(std::string(e.what()), "Impossible d'ouvrir le fichier " + path);
            EXPECT_EQ(e.path(), path);
        }
    }
}

}  // namespace
