#include "core/file_system.h"

#include "core/file_list.h"
#include "core/sequence_rename.h"

#include "tests/support/child_process.h"
#include "tests/support/folder_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using quillmark::FileOpenError;
using quillmark::PosixFileSystem;
using quillmark::RenameStep;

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

TEST(PosixRename, FolderWithoutTheFlagIsRenamedAfterACheck)
{
    TempDir dir;
    NoFlagFileSystem fs;
    std::filesystem::create_directory(dir.path() + "album");
    dir.write("album/photo.jpg", "P");
    EXPECT_FALSE(fs.rename(dir.path() + "album", dir.path() + "1"));
    EXPECT_EQ(dir.names(), std::set<std::string>{"1"});
    EXPECT_EQ(dir.read("1/photo.jpg"), "P");
    EXPECT_EQ(fs.lastStep(), RenameStep::checkThenRename);

    PosixFileSystem real;
    EXPECT_FALSE(real.rename(dir.path() + "1", dir.path() + "2"));
    EXPECT_EQ(real.lastStep(), RenameStep::noReplaceFlag);
}

// ---- Each step of a rename and each of its failure points, on the real
// disk with the faults put in through the seams

// What each seam answers in place of the system, 0 for the real call.
struct Faults {
    int flag = 0;
    int link = 0;
    // Each name shows its own inode number and one link, as on sshfs and
    // FUSE exFAT and FAT.
    bool inodePerName = false;
    // ... but the new name shows two links: another program's file with
    // links of its own, put there since our link, is not removed.
    bool newNameLinkedElsewhere = false;
    struct Refusal {
        const char* name = nullptr;
        int error = 0;
    };
    Refusal unlink[2] = {};  // what unlink() of a name answers
    int reserve = 0;
    int rename = 0;
    // The rename is made, but its answer is `rename`, as an answer lost
    // on the way back from a server.
    bool renameMadeAnyway = false;
    int stat = 0;  // for the new name only
};

std::string baseName(const char* path) { return std::filesystem::path(path).filename().string(); }

class FaultyFileSystem : public PosixFileSystem {
public:
    explicit FaultyFileSystem(Faults faults) : faults_(std::move(faults)) {}
    // The seams called, in order: "flag", "link", "unlink NAME", "reserve",
    // "rename".
    std::vector<std::string> calls;

protected:
    int renameNoReplace(const char* from, const char* to) override
    {
        calls.push_back("flag");
        return faults_.flag ? faults_.flag : PosixFileSystem::renameNoReplace(from, to);
    }
    int hardLink(const char* from, const char* to) override
    {
        calls.push_back("link");
        return faults_.link ? faults_.link : PosixFileSystem::hardLink(from, to);
    }
    int removeName(const char* path) override
    {
        calls.push_back("unlink " + baseName(path));
        for (const auto& refusal : faults_.unlink)
            if (refusal.name && baseName(path) == refusal.name)
                return refusal.error;
        return PosixFileSystem::removeName(path);
    }
    int statName(const char* path, struct stat* st) override
    {
        if (faults_.stat && path == to_)
            return faults_.stat;
        const int err = PosixFileSystem::statName(path, st);
        if (err == 0 && faults_.inodePerName) {
            st->st_ino = std::hash<std::string>{}(path);
            st->st_nlink = faults_.newNameLinkedElsewhere && path == to_ ? 2 : 1;
        }
        return err;
    }
    int reserveName(const char* path) override
    {
        calls.push_back("reserve");
        return faults_.reserve ? faults_.reserve : PosixFileSystem::reserveName(path);
    }
    int plainRename(const char* from, const char* to) override
    {
        calls.push_back("rename");
        if (faults_.rename == 0)
            return PosixFileSystem::plainRename(from, to);
        if (faults_.renameMadeAnyway)
            PosixFileSystem::plainRename(from, to);
        return faults_.rename;
    }

public:
    std::error_code rename(const std::string& from, const std::string& to) override
    {
        to_ = to;
        return PosixFileSystem::rename(from, to);
    }

private:
    Faults faults_;
    std::string to_;
};

struct StepCase {
    const char* name;
    Faults faults;
    Files before;
    std::string from, to;
    int error;  // errno, 0 for none
    Files after;
    std::vector<std::string> calls;
    std::optional<RenameStep> step;  // of a rename that worked
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class RenameStepFault : public testing::TestWithParam<StepCase> {};

TEST_P(RenameStepFault, LeavesTheFolderAsItWasOrRenamed)
{
    const auto& c = GetParam();
    TempDir dir;
    writeFiles(dir.path(), c.before);
    FaultyFileSystem fs(c.faults);
    const std::error_code result = fs.rename(dir.path() + c.from, dir.path() + c.to);
    EXPECT_EQ(result.value(), c.error) << result.message();
    if (c.error) {
        EXPECT_EQ(result.category(), std::generic_category());
    }
    const Files after = filesBelow(dir.path());
    EXPECT_EQ(after, c.after) << "the folder holds " << describe(after);
    EXPECT_EQ(fs.calls, c.calls);
    EXPECT_EQ(fs.lastStep(), c.step);
}

const Files a{{"a", "A"}};
const Files ab{{"a", "A"}, {"b", "B"}};
const Files renamedA{{"1", "A"}};
const std::vector<std::string> noLink{"flag", "link", "reserve", "unlink 1", "rename"};
const std::vector<std::string> takenBack{"flag", "link", "unlink 1", "reserve", "unlink 1", "rename"};

INSTANTIATE_TEST_SUITE_P(Steps, RenameStepFault, testing::Values(
    // Step 1
    StepCase{"flagWorks", {}, a, "a", "1", 0, renamedA, {"flag"}, RenameStep::noReplaceFlag},
    StepCase{"flagFindsTheTarget", {}, ab, "a", "b", EEXIST, ab, {"flag"}, {}},
    StepCase{"flagFailsForAnotherReason", {.flag = EACCES}, a, "a", "1", EACCES, a, {"flag"}, {}},
    // Step 2
    StepCase{"flagRefusedLinked", {.flag = EINVAL}, a, "a", "1", 0, renamedA,
             {"flag", "link", "unlink a"}, RenameStep::linkThenUnlink},
    StepCase{"flagUnknownLinked", {.flag = ENOSYS}, a, "a", "1", 0, renamedA,
             {"flag", "link", "unlink a"}, RenameStep::linkThenUnlink},
    StepCase{"flagNotSupportedLinked", {.flag = ENOTSUP}, a, "a", "1", 0, renamedA,
             {"flag", "link", "unlink a"}, RenameStep::linkThenUnlink},
    StepCase{"linkFindsTheTarget", {.flag = EINVAL}, ab, "a", "b", EEXIST, ab, {"flag", "link"}, {}},
    StepCase{"linkFailsForAnotherReason", {.flag = EINVAL, .link = EACCES}, a, "a", "1", EACCES, a,
             {"flag", "link"}, {}},
    StepCase{"oldNameCannotBeRemoved", {.flag = EINVAL, .unlink = {{"a", EACCES}}}, a, "a", "1", EACCES,
             a, {"flag", "link", "unlink a", "unlink 1"}, {}},
    // The one failure that leaves a name behind: the link cannot be taken
    // back either.
    StepCase{"oldNameCannotBeRemovedNorTheLink", {.flag = EINVAL, .unlink = {{"a", EACCES}, {"1", EIO}}},
             a, "a", "1", EACCES, {{"a", "A"}, {"1", "A"}}, {"flag", "link", "unlink a", "unlink 1"}, {}},
    // Step 3, after a refused link
    StepCase{"linkNotPermittedAsOnFat", {.flag = EINVAL, .link = EPERM}, a, "a", "1", 0, renamedA, noLink,
             RenameStep::exclusiveCheckThenRename},
    StepCase{"linkIoErrorAsOnRclone", {.flag = EINVAL, .link = EIO}, a, "a", "1", 0, renamedA, noLink,
             RenameStep::exclusiveCheckThenRename},
    StepCase{"linkNotSupported", {.flag = EINVAL, .link = ENOTSUP}, a, "a", "1", 0, renamedA, noLink,
             RenameStep::exclusiveCheckThenRename},
    StepCase{"linkUnknown", {.flag = EINVAL, .link = ENOSYS}, a, "a", "1", 0, renamedA, noLink,
             RenameStep::exclusiveCheckThenRename},
    StepCase{"tooManyLinks", {.flag = EINVAL, .link = EMLINK}, a, "a", "1", 0, renamedA, noLink,
             RenameStep::exclusiveCheckThenRename},
    // Step 3, after a link whose two names cannot be shown to be one file
    StepCase{"inodePerNameAsOnSshfs", {.flag = EINVAL, .inodePerName = true}, a, "a", "1", 0, renamedA,
             takenBack, RenameStep::exclusiveCheckThenRename},
    StepCase{"inodePerNameLinkCannotBeTakenBack",
             {.flag = EINVAL, .inodePerName = true, .unlink = {{"1", EACCES}}}, a, "a", "1", EACCES,
             {{"a", "A"}, {"1", "A"}}, {"flag", "link", "unlink 1"}, {}},
    StepCase{"inodePerNameNewNameWithOtherLinks", {.flag = EINVAL, .inodePerName = true,
             .newNameLinkedElsewhere = true}, a, "a", "1", EBUSY, {{"a", "A"}, {"1", "A"}}, {"flag", "link"}, {}},
    StepCase{"reservationFindsTheTarget", {.flag = EINVAL, .link = EPERM}, ab, "a", "b", EEXIST, ab,
             {"flag", "link", "reserve"}, {}},
    StepCase{"reservationFindsTheTargetAfterAPassedLink", {.flag = EINVAL, .link = EPERM, .reserve = EEXIST},
             a, "a", "1", EEXIST, a, {"flag", "link", "reserve"}, {}},
    StepCase{"reservationRefused", {.flag = EINVAL, .link = EPERM, .reserve = ENOSPC}, a, "a", "1", ENOSPC,
             a, {"flag", "link", "reserve"}, {}},
    StepCase{"reservationCannotBeRemoved", {.flag = EINVAL, .link = EPERM, .unlink = {{"1", EACCES}}}, a,
             "a", "1", EACCES, {{"a", "A"}, {"1", ""}}, {"flag", "link", "reserve", "unlink 1"}, {}},
    StepCase{"renameAfterTheReservationFails", {.flag = EINVAL, .link = EPERM, .rename = EIO}, a, "a", "1",
             EIO, a, noLink, {}},
    // The rename was made though it was answered with an error: nothing is
    // removed after it.
    StepCase{"renameMadeButItsAnswerLost",
             {.flag = EINVAL, .link = EPERM, .rename = EIO, .renameMadeAnyway = true}, a, "a", "1", EIO,
             renamedA, noLink, {}},
    // A folder: no link, no reservation
    StepCase{"folder", {.flag = EINVAL}, {{"d/", ""}, {"d/p", "P"}}, "d", "1", 0, {{"1/", ""}, {"1/p", "P"}},
             {"flag", "rename"}, RenameStep::checkThenRename},
    StepCase{"folderOntoAFile", {.flag = EINVAL}, {{"d/", ""}, {"b", "B"}}, "d", "b", EEXIST,
             {{"d/", ""}, {"b", "B"}}, {"flag"}, {}},
    StepCase{"folderOntoAnEmptyFolder", {.flag = EINVAL}, {{"d/", ""}, {"e/", ""}}, "d", "e", EEXIST,
             {{"d/", ""}, {"e/", ""}}, {"flag"}, {}},
    StepCase{"folderCheckFails", {.flag = EINVAL, .stat = EACCES}, {{"d/", ""}}, "d", "1", EACCES,
             {{"d/", ""}}, {"flag"}, {}},
    StepCase{"folderRenameFails", {.flag = EINVAL, .rename = EACCES}, {{"d/", ""}}, "d", "1", EACCES,
             {{"d/", ""}}, {"flag", "rename"}, {}},
    StepCase{"missingSource", {.flag = EINVAL}, {}, "a", "1", ENOENT, {}, {"flag"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The step that worked for a file is where the next rename into the same
// folder starts.
TEST(PosixRename, RemembersPerFolderTheFirstStepThatWorked)
{
    TempDir dir;
    writeFiles(dir.path(), {{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d/", ""}, {"e/", ""}, {"sub/", ""}});
    FaultyFileSystem fs({.flag = EINVAL, .link = EPERM});

    EXPECT_FALSE(fs.rename(dir.path() + "d", dir.path() + "1"));
    EXPECT_FALSE(fs.rename(dir.path() + "a", dir.path() + "2"));
    EXPECT_FALSE(fs.rename(dir.path() + "b", dir.path() + "3"));
    EXPECT_FALSE(fs.rename(dir.path() + "e", dir.path() + "4"));
    EXPECT_FALSE(fs.rename(dir.path() + "c", dir.path() + "sub/5"));
    EXPECT_EQ(fs.calls, (std::vector<std::string>{"flag", "rename",                               // d
                                                  "flag", "link", "reserve", "unlink 2", "rename",  // a
                                                  "reserve", "unlink 3", "rename",                  // b
                                                  "rename",                                         // e
                                                  "flag", "link", "reserve", "unlink 5", "rename"}));
    EXPECT_EQ(filesBelow(dir.path()),
              (Files{{"1/", ""}, {"2", "A"}, {"3", "B"}, {"4/", ""}, {"sub/", ""}, {"sub/5", "C"}}));
}

TEST(PosixRename, RemembersTheLinkStep)
{
    TempDir dir;
    writeFiles(dir.path(), {{"a", "A"}, {"b", "B"}});
    FaultyFileSystem fs({.flag = EINVAL});
    EXPECT_FALSE(fs.rename(dir.path() + "a", dir.path() + "1"));
    EXPECT_FALSE(fs.rename(dir.path() + "b", dir.path() + "2"));
    EXPECT_EQ(fs.calls, (std::vector<std::string>{"flag", "link", "unlink a", "link", "unlink b"}));
    EXPECT_EQ(filesBelow(dir.path()), (Files{{"1", "A"}, {"2", "B"}}));
}

// What was seen on every file system without the flag: files b.jpg, a.jpg,
// c.jpg renamed by one run, prefix trip, suffix .jpeg, and a folder.
struct SeenCase {
    const char* name;
    Faults faults;
};

void PrintTo(const SeenCase& c, std::ostream* os) { *os << c.name; }

class SeenWithoutTheFlag : public testing::TestWithParam<SeenCase> {};

TEST_P(SeenWithoutTheFlag, EveryFileAndTheFolderAreRenamedAndNoNameIsLeftBehind)
{
    TempDir dir;
    writeFiles(dir.path(), {{"a.jpg", "A"}, {"b.jpg", "B"}, {"c.jpg", "C"}, {"album/", ""}, {"album/p", "P"}});
    FaultyFileSystem fs(GetParam().faults);
    quillmark::FileList list;
    list.addDropped({dir.path() + "b.jpg", dir.path() + "a.jpg", dir.path() + "c.jpg", dir.path() + "album"});
    const auto failures = quillmark::renameAll(list, "trip", ".jpeg", fs);
    for (const auto& failure : failures)
        ADD_FAILURE() << failure.to << ": " << failure.error.message();
    EXPECT_EQ(filesBelow(dir.path()), (Files{{"trip1.jpeg", "B"}, {"trip2.jpeg", "A"}, {"trip3.jpeg", "C"},
                                             {"trip4.jpeg/", ""}, {"trip4.jpeg/p", "P"}}));
}

INSTANTIATE_TEST_SUITE_P(FileSystems, SeenWithoutTheFlag, testing::Values(
    SeenCase{"sshfsEachNameItsOwnInode", {.flag = EINVAL, .inodePerName = true}},
    SeenCase{"rcloneLinkIoError", {.flag = EINVAL, .link = EIO}},
    SeenCase{"fatLinkNotPermitted", {.flag = EINVAL, .link = EPERM}},
    SeenCase{"ntfsLinksButNoFolderLink", {.flag = EINVAL}}),
    [](const auto& info) { return std::string(info.param.name); });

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

// ---- Descriptors

int openDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// FAT, exFAT, rclone and sshfs rename through the reservation: a descriptor
// left open per file would end a long run with EMFILE.
TEST(PosixRename, RenamesThroughTheReservationLeaveNoDescriptorOpen)
{
    TempDir dir;
    const int files = 40;
    for (int i = 0; i < files; ++i)
        dir.write("IMG_" + std::to_string(i), "P");
    FaultyFileSystem fs({.flag = EINVAL, .link = EPERM});
    const int before = openDescriptors();
    for (int i = 0; i < files; ++i) {
        ASSERT_FALSE(fs.rename(dir.path() + "IMG_" + std::to_string(i), dir.path() + std::to_string(i + 1)));
        ASSERT_EQ(fs.lastStep(), RenameStep::exclusiveCheckThenRename);
    }
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(dir.names().size(), std::size_t(files));
}

// A folder's sync, with the descriptor that it syncs.
class SyncedDescriptor : public PosixFileSystem {
public:
    int synced = -1;

protected:
    int syncDescriptor(int fd) override
    {
        synced = fd;
        return PosixFileSystem::syncDescriptor(fd);
    }
};

bool descriptorZeroFree() { return ::fcntl(0, F_GETFD) == -1 && errno == EBADF; }

// Started without standard input, as from some desktop launchers, the
// program gets descriptor 0 from its first open: it is as good as any.
TEST(PosixFileSystem, DescriptorZeroIsAGoodOneWhenStandardInputIsClosed)
{
    TempDir dir;
    dir.write("a", "A");
    dir.write("photo.jpg", "picture bytes");
    enum { ok, stdinOpen, renameFailed, renameKeptIt, syncFailed, syncedAnother, syncKeptIt, notOpened,
           readWrong, readerKeptIt };
    const char* what[] = {"ok", "descriptor 0 still open after close(0)", "the rename through the reservation failed",
                          "the reservation left descriptor 0 open", "the folder sync failed",
                          "the sync was not of descriptor 0", "the sync left descriptor 0 open",
                          "the preview's open gave no file", "the preview read other bytes",
                          "the preview's file stayed open"};
    const ChildOutcome outcome = runInChild([&] {
        ::close(0);
        if (!descriptorZeroFree())
            return int(stdinOpen);
        FaultyFileSystem renamer({.flag = EINVAL, .link = EPERM});
        if (renamer.rename(dir.path() + "a", dir.path() + "1") ||
            renamer.lastStep() != RenameStep::exclusiveCheckThenRename || dir.read("1") != "A")
            return int(renameFailed);
        if (!descriptorZeroFree())
            return int(renameKeptIt);
        SyncedDescriptor syncer;
        if (syncer.syncFolder(dir.path()))
            return int(syncFailed);
        if (syncer.synced != 0)
            return int(syncedAnother);
        if (!descriptorZeroFree())
            return int(syncKeptIt);
        {
            PosixFileSystem fs;
            const auto reader = fs.openFile(dir.path() + "photo.jpg");
            if (!reader)
                return int(notOpened);
            if (readWhole(*reader) != "picture bytes")
                return int(readWrong);
        }
        return descriptorZeroFree() ? int(ok) : int(readerKeptIt);
    });
    ASSERT_TRUE(outcome.exited) << outcome.describe();
    ASSERT_LT(outcome.status, int(std::size(what))) << outcome.describe() << " (253: an exception)";
    EXPECT_EQ(outcome.status, int(ok)) << what[outcome.status];
}

}  // namespace
