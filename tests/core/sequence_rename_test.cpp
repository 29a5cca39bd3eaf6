/*
 * Tests renameAll, which gives each entry of a FileList the name prefix + number + suffix through
 * a FileSystem object and returns the failures. RenameAllTest works on real files in a temporary
 * folder, each written with its old name as content, so reading a new name shows which file landed
 * there. The sync and stop tests use RecordingFileSystem, which touches no disk and logs its
 * calls. StoppingProgress writes into that same log, so one vector shows the order of renames,
 * progress reports and syncs. SyscallLog checks the system calls made beneath the real file
 * system.
 */
#include "core/sequence_rename.h"

#include "core/file_list.h"
#include "core/file_system.h"
#include "core/rename_report.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace quillmark;

namespace {

// Entry `number` in a run of `count` files must print as `text`.
struct WidthCase {
    int number, count;
    const char* text;
};

class NumTextTest : public testing::TestWithParam<WidthCase> {};

TEST_P(NumTextTest, ZeroFillsToTheWidthOfTheCount)
{
    const auto& c = GetParam();
    EXPECT_EQ(numText(c.number, c.count), c.text);
}

// The width is the number of digits in the count, up to five: 7 of 9999 gives 0007, and 7 of
// 100000 still gives 00007. The zero fill never cuts digits, so 100000 of 100000 prints all six.
// Counts such as 9 and 10, or 99 and 100, lie on either side of a change of width.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, NumTextTest,
    testing::Values(WidthCase{7, 1, "7"}, WidthCase{9, 9, "9"}, WidthCase{7, 10, "07"},
                    WidthCase{10, 10, "10"}, WidthCase{7, 99, "07"}, WidthCase{7, 100, "007"},
                    WidthCase{100, 100, "100"}, WidthCase{7, 999, "007"},
                    WidthCase{7, 1000, "0007"}, WidthCase{7, 9999, "0007"},
                    WidthCase{7, 10000, "00007"}, WidthCase{10000, 10000, "10000"},
                    WidthCase{7, 100000, "00007"}, WidthCase{100000, 100000, "100000"},
                    WidthCase{1234567, 2000000, "1234567"}),
    [](const auto& info) {
        // Gives names like n7_of_10. GoogleTest needs them unique within the suite and made of
        // letters, digits and underscores.
        return "n" + std::to_string(info.param.number) + "_of_" + std::to_string(info.param.count);
    });

// Spaces in the prefix are kept, so " a " with 1 of 50 gives " a 01". The byte \xe9 followed by a
// letter is not valid UTF-8 and must come through unchanged.
TEST(SeqName, JoinsPrefixNumberAndSuffixWithNothingBetween)
{
    EXPECT_EQ(seqName("trip", 2, 3, ".jpeg"), "trip2.jpeg");
    EXPECT_EQ(seqName("", 12, 12, ".jpg"), "12.jpg");
    EXPECT_EQ(seqName(" a ", 1, 50, ""), " a 01");
    EXPECT_EQ(seqName("\xe9t\xe9-", 3, 3, ".JPG"), "\xe9t\xe9-3.JPG");
}

class RenameAllTest : public testing::Test {
protected:
    // Drops the named files, creating each with its own name as content.
    FileList drop(const std::vector<std::string>& files)
    {
        FileList list;
        std::vector<std::string> paths;
        for (const auto& f : files)
            paths.push_back(dir.write(f, f));
        // The list keeps the order of the paths given, and the numbers in the tests below depend
        // on it.
        list.addDropped(paths);
        return list;
    }

    // Collects the entries as the list shows them, relative to its folder, so a file moved into a
    // subfolder reads "sub/1.jpg".
    static std::vector<std::string> entries(const FileList& list)
    {
        std::vector<std::string> result;
        for (int i = 0; i < list.count(); ++i)
            result.push_back(list.entry(i));
        return result;
    }

    // GoogleTest builds a new fixture for each test, so no files carry over. The path ends in '/',
    // which lets tests append a name directly.
    TempDir dir;
    PosixFileSystem fs;
};

TEST_F(RenameAllTest, RenamesInListOrderAndClearsEveryMark)
{
    // Not in alphabetical order, so a run that sorted the entries would put a.jpg at trip1.jpeg
    // and fail here.
    auto list = drop({"c.jpg", "a.jpg", "b.jpg"});
    list.setSelected(0, true);
    list.setSelected(2, true);
    list.setCaret(2);

    EXPECT_TRUE(renameAll(list, "trip", ".jpeg", fs).empty());

    EXPECT_EQ(entries(list), (std::vector<std::string>{"trip1.jpeg", "trip2.jpeg", "trip3.jpeg"}));
    EXPECT_EQ(dir.read("trip1.jpeg"), "c.jpg");
    EXPECT_EQ(dir.read("trip2.jpeg"), "a.jpg");
    EXPECT_EQ(dir.read("trip3.jpeg"), "b.jpg");
    // Three names in all: the old ones are gone, so the files were moved and not copied.
    EXPECT_EQ(dir.names().size(), 3u);
    for (int i = 0; i < list.count(); ++i)
        EXPECT_FALSE(list.isSelected(i));
    // Only the marks are cleared; the caret stays on its entry.
    EXPECT_EQ(list.caret(), 2);
}

// Twelve entries need two digits, so the first becomes 01. With empty prefix and suffix the number
// is the whole name.
TEST_F(RenameAllTest, TwelveEntriesGetTwoDigitsAndEmptyTextsGiveBareNumbers)
{
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i)
        files.push_back("f" + std::to_string(i));
    auto list = drop(files);
    EXPECT_TRUE(renameAll(list, "", "", fs).empty());
    EXPECT_EQ(list.entry(0), "01");
    EXPECT_EQ(list.entry(11), "12");
    EXPECT_EQ(dir.read("12"), "f11");
}

// The targets are 1.jpeg for 2.jpeg and 2.jpeg for 1.jpeg. The first rename is refused because
// 1.jpeg exists; that leaves 2.jpeg in place, so the second is refused too. The run does not go
// through temporary names to resolve such a cycle.
TEST_F(RenameAllTest, SwapLeavesTheDiskAndTheListAsTheyWere)
{
    auto list = drop({"2.jpeg", "1.jpeg"});
    const auto failures = renameAll(list, "", ".jpeg", fs);

    EXPECT_EQ(entries(list), (std::vector<std::string>{"2.jpeg", "1.jpeg"}));
    EXPECT_EQ(dir.read("1.jpeg"), "1.jpeg");
    EXPECT_EQ(dir.read("2.jpeg"), "2.jpeg");
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].index, 0);
    // Failures carry full paths, while the list shows names relative to its folder.
    EXPECT_EQ(failures[0].from, dir.path() + "2.jpeg");
    EXPECT_EQ(failures[0].to, dir.path() + "1.jpeg");
    EXPECT_EQ(failures[0].error, std::errc::file_exists);
    EXPECT_EQ(failures[1].index, 1);
    EXPECT_EQ(failures[1].to, dir.path() + "2.jpeg");
}

TEST_F(RenameAllTest, ChainFreesNamesForLaterEntries)
{
    // The second target, 2.jpeg, is free once the first rename has run.
    auto list = drop({"2.jpeg", "3.jpeg"});
    // 2.jpeg becomes 1.jpeg first, then 3.jpeg takes the freed 2.jpeg. This works only because the
    // renames run in list order; the reverse order would find 2.jpeg still taken.
    EXPECT_TRUE(renameAll(list, "", ".jpeg", fs).empty());
    EXPECT_EQ(dir.read("1.jpeg"), "2.jpeg");
    EXPECT_EQ(dir.read("2.jpeg"), "3.jpeg");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"1.jpeg", "2.jpeg"}));
}

TEST_F(RenameAllTest, ExistingTargetIsNeverOverwrittenAndTheRunGoesOn)
{
    auto list = drop({"a", "b", "c"});
    // Written after the drop, so the list does not know of it and only the file system can detect
    // the clash.
    dir.write("p2", "not in the list");
    const auto failures = renameAll(list, "p", "", fs);

    // The number follows the position in the list: b fails at p2, and c still gets p3 rather than
    // trying p2 again.
    EXPECT_EQ(entries(list), (std::vector<std::string>{"p1", "b", "p3"}));
    EXPECT_EQ(dir.read("p2"), "not in the list");
    EXPECT_EQ(dir.read("b"), "b");
    EXPECT_EQ(dir.read("p3"), "c");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].index, 1);
}

TEST_F(RenameAllTest, MissingSourceKeepsItsEntry)
{
    auto list = drop({"a", "gone", "c"});
    // Removed after the drop, so the entry remains in the list without a file behind it.
    std::remove((dir.path() + "gone").c_str());
    const auto failures = renameAll(list, "", ".x", fs);

    // The missing file still uses up number 2, and its entry stays under the old name.
    EXPECT_EQ(entries(list), (std::vector<std::string>{"1.x", "gone", "3.x"}));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].error, std::errc::no_such_file_or_directory);
}

TEST_F(RenameAllTest, PrefixWithASlashMovesIntoAnExistingSubfolder)
{
    auto list = drop({"a", "b"});
    // The run does not create folders, so the target folder has to exist beforehand.
    std::filesystem::create_directory(dir.path() + "sub");
    EXPECT_TRUE(renameAll(list, "sub/", ".jpg", fs).empty());
    EXPECT_EQ(entries(list), (std::vector<std::string>{"sub/1.jpg", "sub/2.jpg"}));
    EXPECT_EQ(dir.read("sub/1.jpg"), "a");

    // Without the folder nothing moves.
    const auto failures = renameAll(list, "none/", "", fs);
    EXPECT_EQ(failures.size(), 2u);
    EXPECT_EQ(entries(list), (std::vector<std::string>{"sub/1.jpg", "sub/2.jpg"}));
}

TEST_F(RenameAllTest, NamesThatAreNotUtf8AreRenamedByteForByte)
{
    // The bytes \xff and \xfe never occur in valid UTF-8, so any conversion on the way to the disk
    // would alter or reject this name.
    auto list = drop({"\xff\xfe photo.jpg"});
    EXPECT_TRUE(renameAll(list, "\xe9t\xe9-", ".jpg", fs).empty());
    EXPECT_EQ(list.entry(0), "\xe9t\xe9-1.jpg");
    EXPECT_EQ(dir.names(), std::set<std::string>{"\xe9t\xe9-1.jpg"});
    EXPECT_EQ(dir.read("\xe9t\xe9-1.jpg"), "\xff\xfe photo.jpg");
}

// Another program creates a target between two renames of the run.
class RacingFileSystem : public PosixFileSystem {
public:
    // Takes the full path, since it is compared with the target as renameAll passes it.
    RacingFileSystem(std::string intruder) : intruder_(std::move(intruder)) {}
    std::error_code rename(const std::string& from, const std::string& to) override
    {
        // The file appears just before the real rename, after any check that renameAll could have
        // made. Only a rename that itself refuses an existing target can keep this content.
        if (to == intruder_)
            if (FILE* f = std::fopen(intruder_.c_str(), "w")) {
                std::fputs("theirs", f);
                std::fclose(f);
            }
        return PosixFileSystem::rename(from, to);
    }

private:
    std::string intruder_;
};

TEST_F(RenameAllTest, TargetCreatedByAnotherProgramDuringTheRunSurvives)
{
    auto list = drop({"a", "b"});
    // With empty prefix and suffix the second target is the bare name 2, so the first rename runs
    // undisturbed and the second meets the intruder.
    RacingFileSystem racing(dir.path() + "2");
    const auto failures = renameAll(list, "", "", racing);

    EXPECT_EQ(dir.read("2"), "theirs");
    EXPECT_EQ(dir.read("b"), "b");
    EXPECT_EQ(entries(list), (std::vector<std::string>{"1", "b"}));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].error, std::errc::file_exists);
}

// On the second run each target equals its own source. That must not count as an existing file in
// the way, or every entry would fail with file_exists.
TEST_F(RenameAllTest, SecondRunWithTheSameTextsFailsNothing)
{
    auto list = drop({"b.jpg", "a.jpg"});
    EXPECT_TRUE(renameAll(list, "", ".jpeg", fs).empty());
    EXPECT_TRUE(renameAll(list, "", ".jpeg", fs).empty());
    EXPECT_EQ(entries(list), (std::vector<std::string>{"1.jpeg", "2.jpeg"}));
    EXPECT_EQ(dir.read("1.jpeg"), "b.jpg");
    EXPECT_EQ(dir.read("2.jpeg"), "a.jpg");
}

// A prefix pasted with a NUL in it would otherwise rename to the name cut
// at the NUL, while the list showed the whole one.
TEST_F(RenameAllTest, NameWithANulFailsAndNothingIsRenamed)
{
    using namespace std::string_literals;
    auto list = drop({"a.jpg", "b.jpg"});
    // The s suffix keeps the length of the literal, so the string holds six characters with the
    // NUL inside. A plain C string would end at "trip".
    const auto failures = renameAll(list, "trip\0x"s, ".jpeg", fs);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].error, std::errc::invalid_argument);
    // The failure holds the whole target, NUL included, with number 2 after the x.
    EXPECT_EQ(failures[1].to, dir.path() + "trip\0x2.jpeg"s);
    EXPECT_EQ(entries(list), (std::vector<std::string>{"a.jpg", "b.jpg"}));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"a.jpg", "b.jpg"}));
}

TEST_F(RenameAllTest, EmptyListTouchesNothing)
{
    FileList list;
    // A file outside the list shows that an empty run leaves the folder alone.
    dir.write("keep", "x");
    EXPECT_TRUE(renameAll(list, "p", ".jpeg", fs).empty());
    EXPECT_EQ(dir.names(), std::set<std::string>{"keep"});
}

// ---- Syncing the folders after the run

// Every call in order. A rename succeeds unless its target is refused; a
// sync gives the error set for its folder.
class RecordingFileSystem : public FileSystem {
public:
    std::error_code rename(const std::string&, const std::string& to) override
    {
        // Logged before the outcome is decided, so refused renames appear in the log as well.
        calls.push_back("rename " + to);
        return refused.contains(to) ? std::make_error_code(std::errc::file_exists) : std::error_code{};
    }
    std::unique_ptr<FileReader> openFile(const std::string&) override { return nullptr; }
    std::error_code syncFolder(const std::string& folder) override
    {
        calls.push_back("sync " + folder);
        const auto error = syncErrors.find(folder);
        return error == syncErrors.end() ? std::error_code{} : error->second;
    }
    // Succeeds with the same default identity for any path, so no two files can be told apart by
    // it here.
    std::error_code identify(const std::string&, FileIdentity& identity) override
    {
        identity = {};
        return {};
    }

    std::vector<std::string> calls;
    // Full target paths that a rename must fail for, with file_exists.
    std::set<std::string> refused;
    // Keyed by the folder as passed to syncFolder, with its trailing '/'.
    std::map<std::string, std::error_code> syncErrors;
};

// One run: the dropped paths, the texts, the targets to refuse, and the exact calls expected in
// order.
struct SyncCase {
    const char* name;
    std::vector<std::string> dropped;
    const char *prefix, *suffix;
    std::set<std::string> refused;
    std::vector<std::string> calls;
};

// GoogleTest finds this overload through the argument's type and prints the short name when a case
// fails.
void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.name; }

class RenameAllSyncs : public testing::TestWithParam<SyncCase> {};

TEST_P(RenameAllSyncs, EachChangedFolderOnceAfterTheLastRename)
{
    const auto& c = GetParam();
    FileList list;
    // These paths need not exist, because the renames go to the recording file system.
    list.addDropped(c.dropped);
    RecordingFileSystem fs;
    fs.refused = c.refused;
    // Each refused target is tried once and no sync fails here, so the failures number the same as
    // the refused targets.
    EXPECT_EQ(renameAll(list, c.prefix, c.suffix, fs).size(), c.refused.size());
    EXPECT_EQ(fs.calls, c.calls);
}

// Folders are synced after the last rename, in the order they were first changed, the target's
// folder before the source's. In folderPerEntryOnlyWhereARenameWasMade, the first rename adds
// /p/d1/ and /p/, the refused second adds nothing, and the third adds only /p/d3/ because /p/ is
// already there. A relative path with no folder part syncs "./".
INSTANTIATE_TEST_SUITE_P(Runs, RenameAllSyncs, testing::Values(
    SyncCase{"oneFolder", {"/p/c", "/p/a", "/p/b"}, "", ".jpg", {},
             {"rename /p/1.jpg", "rename /p/2.jpg", "rename /p/3.jpg", "sync /p/"}},
    SyncCase{"someRenamesFailed", {"/p/a", "/p/b"}, "", "", {"/p/1"},
             {"rename /p/1", "rename /p/2", "sync /p/"}},
    SyncCase{"noRenameMade", {"/p/a", "/p/b"}, "", "", {"/p/1", "/p/2"},
             {"rename /p/1", "rename /p/2"}},
    SyncCase{"emptyList", {}, "x", ".jpg", {}, {}},
    // The files leave /p/ for /p/sub/: both folders change.
    SyncCase{"subfolderTarget", {"/p/a", "/p/b"}, "sub/", ".jpg", {},
             {"rename /p/sub/1.jpg", "rename /p/sub/2.jpg", "sync /p/sub/", "sync /p/"}},
    SyncCase{"folderPerEntryOnlyWhereARenameWasMade", {"/p/a", "/p/b", "/p/c"}, "d", "/x", {"/p/d2/x"},
             {"rename /p/d1/x", "rename /p/d2/x", "rename /p/d3/x", "sync /p/d1/", "sync /p/",
              "sync /p/d3/"}},
    // A name that ends in '/' is a folder, an entry of the folder above.
    SyncCase{"targetEndingInASlash", {"/p/album"}, "a/", "/", {},
             {"rename /p/a/1/", "sync /p/a/", "sync /p/"}},
    SyncCase{"relativePaths", {"a"}, "", ".jpg", {}, {"rename 1.jpg", "sync ./"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A sync failure does not undo renames: entries 0 and 2 show their new names, and entry 1 keeps
// the old one because its rename was refused.
TEST(RenameAllSync, FailedSyncIsReportedAndTheListKeepsTheNewNames)
{
    FileList list;
    list.addDropped({"/p/a", "/p/b", "/p/c"});
    RecordingFileSystem fs;
    fs.refused = {"/p/2.jpg"};
    fs.syncErrors["/p/"] = std::make_error_code(std::errc::io_error);
    const auto failures = renameAll(list, "", ".jpg", fs);

    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].step, RenameFailure::Step::rename);
    EXPECT_EQ(failures[1].step, RenameFailure::Step::folderSync);
    // A folder sync belongs to no single entry, so the index is -1 and `to` holds the folder. Code
    // that uses the index to look up an entry must check the step first.
    EXPECT_EQ(failures[1].index, -1);
    EXPECT_EQ(failures[1].to, "/p/");
    EXPECT_EQ(failures[1].error, std::errc::io_error);
    EXPECT_EQ(list.entry(0), "1.jpg");
    EXPECT_EQ(list.entry(1), "b");
    EXPECT_EQ(list.entry(2), "3.jpg");
    const auto io = std::make_error_code(std::errc::io_error).message();
    const auto exists = std::make_error_code(std::errc::file_exists).message();
    // The report puts the sync failure first although it comes last in the vector. It is also left
    // out of the count, which gives 1 of 3 from two failures.
    EXPECT_EQ(renameFailureReport(failures, 3, list.curDir()),
              "New names in /p/ may not be on the disk: " + io + "\n"
              "1 of 3 files could not be renamed:\n"
              "b -> 2.jpg: " + exists);
}

// ---- Stopping a run

// Logs each report among the file system's calls, and asks to stop once
// `stopAt` files are done.
class StoppingProgress : public RenameProgress {
public:
    // Keeps a reference to the log, so the vector must outlive this object.
    StoppingProgress(std::vector<std::string>& calls, int stopAt) : calls_(calls), stopAt_(stopAt) {}
    bool fileDone(int done) override
    {
        calls_.push_back("done " + std::to_string(done));
        // Returning false asks the run to stop. With stopAt 2, done 1 gives true and done 2 gives
        // false, so two files are handled.
        return done < stopAt_;
    }
    void syncing() override { calls_.push_back("syncing"); }

private:
    std::vector<std::string>& calls_;
    int stopAt_;
};

struct StopCase {
    const char* name;
    // Counts files handled, whether their rename succeeded or failed.
    int stopAt;
    std::set<std::string> refused;
    std::vector<std::string> calls;
    std::vector<std::string> entries;
    std::string report;  // %e stands for the reason a target is refused
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class RenameAllStops : public testing::TestWithParam<StopCase> {};

TEST_P(RenameAllStops, AfterTheFileBeingRenamedThenSyncsWhatChanged)
{
    const auto& c = GetParam();
    FileList list;
    list.addDropped({"/p/a", "/p/b", "/p/c", "/p/d"});
    // Every entry is marked so that the check below can show the marks go even from files the run
    // never reached.
    for (int i = 0; i < list.count(); ++i)
        list.setSelected(i, true);
    RecordingFileSystem fs;
    fs.refused = c.refused;
    // Shares the file system's log, which puts progress reports and calls into one sequence.
    StoppingProgress progress(fs.calls, c.stopAt);

    const auto failures = renameAll(list, "", ".jpg", fs, &progress);

    EXPECT_EQ(fs.calls, c.calls);
    std::vector<std::string> entries;
    for (int i = 0; i < list.count(); ++i) {
        entries.push_back(list.entry(i));
        EXPECT_FALSE(list.isSelected(i)) << i;
    }
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(failures.size(), c.refused.size());
    std::string report = c.report;
    // The message text for an error code differs between platforms, so it is filled in at run
    // time. One replacement is enough, as each expected report has at most one %e.
    if (const auto at = report.find("%e"); at != std::string::npos)
        report.replace(at, 2, std::make_error_code(std::errc::file_exists).message());
    // The files renamed are those handled minus the failed ones: afterAFailedRename stops at 2
    // with one failure, so 1 of 4 is renamed and the other 3 keep their names.
    EXPECT_EQ(stoppedRunReport(failures, c.stopAt, list.count(), list.curDir()), report);
}

// The syncing report comes even when no folder needs a sync, as the last case shows: "syncing"
// ends its log with no sync call after it.
INSTANTIATE_TEST_SUITE_P(Runs, RenameAllStops, testing::Values(
    StopCase{"afterTheFirstFile", 1, {},
             {"rename /p/1.jpg", "done 1", "syncing", "sync /p/"},
             {"1.jpg", "b", "c", "d"},
             "Renaming stopped: 1 of 4 files renamed, the other 3 keep their names."},
    StopCase{"beforeTheLastFile", 3, {},
             {"rename /p/1.jpg", "done 1", "rename /p/2.jpg", "done 2", "rename /p/3.jpg", "done 3",
              "syncing", "sync /p/"},
             {"1.jpg", "2.jpg", "3.jpg", "d"},
             "Renaming stopped: 3 of 4 files renamed, the other one keeps its name."},
    // A failure before the stop is listed, and its file counted among
    // those that keep their names.
    StopCase{"afterAFailedRename", 2, {"/p/1.jpg"},
             {"rename /p/1.jpg", "done 1", "rename /p/2.jpg", "done 2", "syncing", "sync /p/"},
             {"a", "2.jpg", "c", "d"},
             "Renaming stopped: 1 of 4 files renamed, the other 3 keep their names.\n"
             "1 of 4 files could not be renamed:\n"
             "a -> 1.jpg: %e"},
    // Nothing was renamed: nothing to sync.
    StopCase{"afterARenameThatFailed", 1, {"/p/1.jpg"},
             {"rename /p/1.jpg", "done 1", "syncing"},
             {"a", "b", "c", "d"},
             "Renaming stopped: 0 of 4 files renamed, the other 4 keep their names.\n"
             "1 of 4 files could not be renamed:\n"
             "a -> 1.jpg: %e"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RenameAllProgress, ToldOfEveryFileWhenNotStopped)
{
    FileList list;
    list.addDropped({"/p/a", "/p/b", "/p/c"});
    RecordingFileSystem fs;
    // A limit of 99 is never reached with three files, so fileDone returns true each time.
    StoppingProgress progress(fs.calls, 99);
    EXPECT_TRUE(renameAll(list, "", "", fs, &progress).empty());
    EXPECT_EQ(fs.calls, (std::vector<std::string>{"rename /p/1", "done 1", "rename /p/2", "done 2",
                                                  "rename /p/3", "done 3", "syncing", "sync /p/"}));
}

TEST(RenameAllProgress, FailedSyncAfterAStopComesFirstInTheReport)
{
    FileList list;
    list.addDropped({"/p/a", "/p/b", "/p/c"});
    RecordingFileSystem fs;
    fs.syncErrors["/p/"] = std::make_error_code(std::errc::io_error);
    StoppingProgress progress(fs.calls, 2);
    const auto failures = renameAll(list, "", "", fs, &progress);
    // The failed sync does not lower the count of renamed files: both files handled were renamed,
    // so the report says 2 of 3.
    EXPECT_EQ(stoppedRunReport(failures, 2, 3, "/p/"),
              "New names in /p/ may not be on the disk: " +
                  std::make_error_code(std::errc::io_error).message() + "\n"
              "Renaming stopped: 2 of 3 files renamed, the other one keeps its name.");
}

// Each rename system call and each folder fsync of a run on the real disk,
// the synced folder known by its inode and the flags of its descriptor.
class SyscallLog : public PosixFileSystem {
public:
    // Maps the inode of each expected folder to the label used in the log; a folder not in the map
    // is logged as "another folder".
    explicit SyscallLog(std::map<ino_t, std::string> folders) : folders_(std::move(folders)) {}
    std::vector<std::string> log;
    std::vector<int> syncedDescriptors;

protected:
    // Logs only the last part of the target, so sub/1.jpg and 1.jpg both read "rename 1.jpg". The
    // real call still runs.
    int renameNoReplace(const char* from, const char* to) override
    {
        log.push_back("rename " + std::filesystem::path(to).filename().string());
        return PosixFileSystem::renameNoReplace(from, to);
    }
    int syncDescriptor(int fd) override
    {
        // The descriptor must be an open directory, read-only, and marked close-on-exec so that a
        // program started meanwhile does not inherit it.
        struct stat st {};
        EXPECT_EQ(::fstat(fd, &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(::fcntl(fd, F_GETFL) & O_ACCMODE, O_RDONLY);
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
        const auto folder = folders_.find(st.st_ino);
        log.push_back("fsync " + (folder == folders_.end() ? "another folder" : folder->second));
        // Kept so that a test can check after the run that each descriptor was closed.
        syncedDescriptors.push_back(fd);
        return PosixFileSystem::syncDescriptor(fd);
    }

private:
    std::map<ino_t, std::string> folders_;
};

// A failed stat is reported as a test failure, and the function then returns 0 from the zeroed
// struct.
ino_t inodeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_ino;
}

TEST_F(RenameAllTest, RealFolderIsSyncedAfterItsRenamesAndClosed)
{
    std::filesystem::create_directory(dir.path() + "sub");
    // Taken before the run, which is sound because moving files in or out of a folder does not
    // change the folder's own inode.
    SyscallLog logged({{inodeOf(dir.path()), "folder"}, {inodeOf(dir.path() + "sub"), "sub"}});
    auto list = drop({"a", "b"});

    EXPECT_TRUE(renameAll(list, "", ".jpg", logged).empty());
    EXPECT_EQ(logged.log, (std::vector<std::string>{"rename 1.jpg", "rename 2.jpg", "fsync folder"}));

    logged.log.clear();
    // The files now leave the folder for sub, so both folders change and both are synced, the
    // target's first.
    EXPECT_TRUE(renameAll(list, "sub/", ".jpg", logged).empty());
    EXPECT_EQ(logged.log, (std::vector<std::string>{"rename 1.jpg", "rename 2.jpg", "fsync sub",
                                                    "fsync folder"}));
    EXPECT_EQ(dir.read("sub/2.jpg"), "b");
    // F_GETFD fails with -1 on a descriptor number that is not open.
    for (const int fd : logged.syncedDescriptors)
        EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "descriptor " << fd << " left open";
}

// The run reports the names as made, so they are synced even when they
// were already on the folder: an earlier run may have failed its sync.
TEST_F(RenameAllTest, RunThatKeepsEveryNameStillSyncsTheFolder)
{
    SyscallLog logged({{inodeOf(dir.path()), "folder"}});
    auto list = drop({"1.jpeg", "2.jpeg"});
    EXPECT_TRUE(renameAll(list, "", ".jpeg", logged).empty());
    // The log holds no rename, so a name that stays the same never reaches renameNoReplace, yet
    // its folder is still synced.
    EXPECT_EQ(logged.log, std::vector<std::string>{"fsync folder"});
}

}  // namespace
