#include "core/file_system.h"

#include "tests/core/child_process.h"
#include "tests/core/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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

// ---- Renames to the same name, and names that the system would cut

TEST(PosixRename, ToTheSameNameSucceedsWhenTheFileIsThere)
{
    TempDir dir;
    PosixFileSystem fs;
    const auto a = dir.write("1.jpeg", "A");
    EXPECT_FALSE(fs.rename(a, a));
    EXPECT_EQ(dir.read("1.jpeg"), "A");
    EXPECT_EQ(fs.rename(dir.path() + "gone", dir.path() + "gone"), std::errc::no_such_file_or_directory);
}

struct NulCase {
    const char* name;
    std::string from, to;  // relative to the folder
};

void PrintTo(const NulCase& c, std::ostream* os) { *os << c.name; }

class NulInAPath : public testing::TestWithParam<NulCase> {};

// The system takes a path only up to its first NUL; the file would be
// renamed to a cut name, or another file would be renamed.
TEST_P(NulInAPath, FailsTheRenameBeforeAnySystemCall)
{
    TempDir dir;
    dir.write("a", "A");
    dir.write("a.jpg", "B");
    NoFlagFileSystem fallback;
    PosixFileSystem fs;
    for (quillmark::FileSystem* each : {static_cast<quillmark::FileSystem*>(&fs),
                                        static_cast<quillmark::FileSystem*>(&fallback)}) {
        const auto& c = GetParam();
        EXPECT_EQ(each->rename(dir.path() + c.from, dir.path() + c.to), std::errc::invalid_argument);
        EXPECT_EQ(dir.names(), (std::set<std::string>{"a", "a.jpg"}));
    }
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(Paths, NulInAPath, testing::Values(
    NulCase{"inTheNewName", "a.jpg", "x\0y.jpg"s},
    NulCase{"cutToAnExistingName", "a.jpg", "a\0.jpeg"s},
    NulCase{"inTheOldName", "a\0.jpg"s, "b"},
    NulCase{"sameBytesOnBothSides", "a\0.jpg"s, "a\0.jpg"s}),
    [](const auto& info) { return std::string(info.param.name); });

// Another program renames a file of its own onto the old name between the
// fallback's link and its unlink.
class RacedFallback : public NoFlagFileSystem {
public:
    explicit RacedFallback(std::string intruder) : intruder_(std::move(intruder)) {}

protected:
    int hardLink(const char* from, const char* to) override
    {
        const int err = NoFlagFileSystem::hardLink(from, to);
        if (err == 0 && std::rename(intruder_.c_str(), from) != 0)
            ADD_FAILURE() << "the intruder could not be moved in";
        return err;
    }

private:
    std::string intruder_;
};

TEST(PosixRename, FallbackUnlinksOnlyTheFileItLinked)
{
    TempDir dir;
    RacedFallback fs(dir.write("theirs", "THEIRS"));
    const auto a = dir.write("a", "A");

    EXPECT_EQ(fs.rename(a, dir.path() + "1"), std::errc::device_or_resource_busy);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"a", "1"}));
    EXPECT_EQ(dir.read("a"), "THEIRS");
    EXPECT_EQ(dir.read("1"), "A");
}

// ---- Syncing a folder

// A file system whose folder fsync answers `result`.
class FsyncAnswers : public PosixFileSystem {
public:
    explicit FsyncAnswers(int result) : result_(result) {}
    int calls = 0;

protected:
    int syncDescriptor(int) override
    {
        ++calls;
        return result_;
    }

private:
    int result_;
};

struct FsyncCase {
    const char* name;
    int fsyncResult;
    std::error_code expected;
};

void PrintTo(const FsyncCase& c, std::ostream* os) { *os << c.name; }

class SyncFolderAnswer : public testing::TestWithParam<FsyncCase> {};

TEST_P(SyncFolderAnswer, OnlyARealWriteFailureIsAnError)
{
    TempDir dir;
    FsyncAnswers fs(GetParam().fsyncResult);
    EXPECT_EQ(fs.syncFolder(dir.path()), GetParam().expected);
    EXPECT_EQ(fs.calls, 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, SyncFolderAnswer, testing::Values(
    FsyncCase{"synced", 0, {}},
    // File systems that cannot sync a folder say so with these.
    FsyncCase{"cannotSyncAFolderEinval", EINVAL, {}},
    FsyncCase{"cannotSyncAFolderEnotsup", ENOTSUP, {}},
    FsyncCase{"writeFailed", EIO, std::make_error_code(std::errc::io_error)},
    FsyncCase{"cardFull", ENOSPC, std::make_error_code(std::errc::no_space_on_device)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PosixSyncFolder, SyncsARealFolderAndRefusesWhatIsNone)
{
    TempDir dir;
    PosixFileSystem fs;
    dir.write("photo.jpg", "x");
    EXPECT_FALSE(fs.syncFolder(dir.path()));
    EXPECT_EQ(fs.syncFolder(dir.path() + "gone/"), std::errc::no_such_file_or_directory);
    EXPECT_EQ(fs.syncFolder(dir.path() + "photo.jpg"), std::errc::not_a_directory);

    FsyncAnswers counted(0);
    EXPECT_EQ(counted.syncFolder(dir.path() + std::string("\0/", 2)), std::errc::invalid_argument);
    EXPECT_EQ(counted.calls, 0);
}

// ---- Opening a file for the preview

std::string readWhole(quillmark::FileReader& reader)
{
    std::string bytes;
    char chunk[4096];
    while (const std::size_t got = reader.read(chunk, sizeof chunk))
        bytes.append(chunk, got);
    return bytes;
}

TEST(PosixOpenFile, ReadsEveryByteToTheEnd)
{
    TempDir dir;
    PosixFileSystem fs;
    std::string content(300000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    dir.write("big", content);
    dir.write("empty", "");
    EXPECT_EQ(readWhole(*fs.openFile(dir.path() + "big")), content);
    EXPECT_EQ(readWhole(*fs.openFile(dir.path() + "empty")), "");
}

struct KindCase {
    const char* name;
    // Makes the thing at `path`, in the folder `dir`.
    std::function<void(const std::string& dir, const std::string& path)> make;
    bool isFile;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

void makeFile(const std::string&, const std::string& path) { std::ofstream(path) << "x"; }

void makeSocket(const std::string&, const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

void linkTo(const std::string& target, const std::string& path) { std::filesystem::create_symlink(target, path); }

class PathKind : public testing::TestWithParam<KindCase> {};

// Each case runs in a child with a time limit: an open that blocks (a FIFO
// without a writer) must fail the test, not hang the suite.
TEST_P(PathKind, OnlyARegularFileIsOpenedAndNothingBlocks)
{
    TempDir dir;
    const std::string path = dir.path() + "photo.jpg";
    GetParam().make(dir.path(), path);
    const ChildOutcome outcome = runInChild(
        [&] {
            PosixFileSystem fs;
            return fs.openFile(path) ? 1 : 0;
        },
        {.seconds = 5});
    ASSERT_TRUE(outcome.exited) << outcome.describe();
    EXPECT_EQ(outcome.status, GetParam().isFile ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PathKind, testing::Values(
    KindCase{"regularFile", makeFile, true},
    KindCase{"linkToAFile", [](const std::string& d, const std::string& p) { makeFile(d, d + "real"); linkTo(d + "real", p); }, true},
    KindCase{"missing", [](const std::string&, const std::string&) {}, false},
    KindCase{"folder", [](const std::string&, const std::string& p) { std::filesystem::create_directory(p); }, false},
    KindCase{"danglingLink", [](const std::string& d, const std::string& p) { linkTo(d + "nowhere", p); }, false},
    KindCase{"fifo", [](const std::string&, const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, false},
    KindCase{"unreadableFifo", [](const std::string&, const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0), 0); }, false},
    KindCase{"linkToDevZero", [](const std::string&, const std::string& p) { linkTo("/dev/zero", p); }, false},
    KindCase{"linkToDevNull", [](const std::string&, const std::string& p) { linkTo("/dev/null", p); }, false},
    KindCase{"socket", makeSocket, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PosixOpenFile, PathWithANulIsNoFile)
{
    TempDir dir;
    PosixFileSystem fs;
    dir.write("a", "x");
    EXPECT_EQ(fs.openFile(dir.path() + std::string("a\0.jpg", 6)), nullptr);
}

// A regular file that is there but cannot be opened is an error; anything
// else that cannot be opened is still silence. Root opens everything, so
// the child drops to another user first.
TEST(PosixOpenFile, UnopenableFileRaisesTheOpenErrorWhateverElseIsSilent)
{
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string locked = dir.write("locked.jpg", "x");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    const std::string lockedFolder = dir.path() + "folder";
    ASSERT_EQ(::mkdir(lockedFolder.c_str(), 0), 0);
    const std::string lockedFifo = dir.path() + "fifo";
    ASSERT_EQ(::mkfifo(lockedFifo.c_str(), 0), 0);

    enum { opened = 1, silent = 2, openError = 3, otherError = 4, noUser = 5 };
    const auto open = [](const std::string& path) {
        return runInChild(
            [&] {
                if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                    return int(noUser);
                PosixFileSystem fs;
                try {
                    return fs.openFile(path) ? int(opened) : int(silent);
                } catch (const FileOpenError& e) {
                    return std::string(e.what()) == "Impossible d'ouvrir le fichier " + path ? int(openError)
                                                                                           : int(otherError);
                }
            },
            {.seconds = 5});
    };
    const ChildOutcome file = open(locked);
    ASSERT_TRUE(file.exited) << file.describe();
    if (file.status == noUser)
        GTEST_SKIP() << "cannot switch to an unprivileged user";
    EXPECT_EQ(file.status, openError);
    EXPECT_EQ(open(lockedFolder).status, silent);
    EXPECT_EQ(open(lockedFifo).status, silent);
}

}  // namespace
