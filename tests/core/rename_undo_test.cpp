/*
 * Runs renames and their undo, on a disk in memory and in a real temporary folder, and checks the
 * files, the list and the report afterwards. renameAll renames the list's files and fills a
 * RenameRecord, RenameHistory keeps it, undoLast turns it into an UndoOutcome, and restoreEntries
 * and the report functions read that outcome. The table changes the disk between run and undo, so
 * an undo has to tell a renamed file from one put in its place. Later tests change the list
 * instead, or the inode numbers the files answer with.
 */
#include "core/rename_undo.h"

#include "core/file_list.h"
#include "core/file_system.h"
#include "core/rename_report.h"
#include "core/sequence_rename.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace quillmark;

namespace {

using Files = std::map<std::string, std::string>;  // name in the folder -> content; "sub/" a folder
using Names = std::vector<std::string>;

// Files in memory, each with an inode number of its own; renames never
// replace, and a rename into a folder needs the folder.
class MemoryDisk : public FileSystem {
public:
    explicit MemoryDisk(std::string root) : root_(std::move(root)) {}

    std::error_code rename(const std::string& from, const std::string& to) override
    {
        const auto file = files_.find(from);
        if (file == files_.end())
            return std::make_error_code(std::errc::no_such_file_or_directory);
        // The root has no entry of its own in `files_`, so it is let through by name; a subfolder
        // is there under its path with the slash, as write("sub/", "") stored it.
        const std::string folder(folderOf(to));
        if (folder != root_ && !files_.contains(folder))
            return std::make_error_code(std::errc::no_such_file_or_directory);
        // Has to come before the check for a taken name, or a file renamed to its own name would
        // be refused because of itself.
        if (from == to)
            return {};
        if (files_.contains(to))
            return std::make_error_code(std::errc::file_exists);
        // Adding to a std::map leaves its iterators valid, so `file` can still be read here. The
        // inode number moves along with the content, which is how identify() knows the file under
        // its new name.
        files_[to] = file->second;
        files_.erase(from);
        return {};
    }
    std::unique_ptr<FileReader> openFile(const std::string&) override { return nullptr; }
    std::error_code syncFolder(const std::string&) override { return syncError; }
    std::error_code identify(const std::string& path, FileIdentity& identity) override
    {
        const auto file = files_.find(path);
        if (file == files_.end())
            return std::make_error_code(std::errc::no_such_file_or_directory);
        // The first number is the same for every file, so the inode number alone tells two files
        // apart.
        identity = {1, file->second.inode};
        return {};
    }

    void write(const std::string& name, const std::string& content)
    {
        // Every write takes a fresh number, even over a name that exists, and numbers are not used
        // twice. That is why replace() can be a plain write: the file it leaves is another one to
        // identify().
        files_[root_ + name] = {content, nextInode_++};
    }
    void remove(const std::string& name) { files_.erase(root_ + name); }
    void replace(const std::string& name, const std::string& content) { write(name, content); }
    Files contents() const
    {
        Files result;
        for (const auto& [path, file] : files_)
            result[path.substr(root_.size())] = file.content;
        return result;
    }

    std::error_code syncError;

private:
    struct File {
        std::string content;
        std::uint64_t inode = 0;
    };
    std::string root_;
    std::map<std::string, File> files_;
    std::uint64_t nextInode_ = 100;
};

// The machine's own disk, its folder syncs failing when asked to.
class RealDisk : public PosixFileSystem {
public:
    void write(const std::string& name, const std::string& content)
    {
        if (name.ends_with('/'))
            std::filesystem::create_directory(dir.path() + name);
        else
            dir.write(name, content);
    }
    void remove(const std::string& name) { std::filesystem::remove(dir.path() + name); }
    // Written beside it and renamed over it, as editors save: both files
    // live at once, so the new one cannot take the old one's inode number.
    void replace(const std::string& name, const std::string& content)
    {
        dir.write(name + ".new", content);
        std::filesystem::rename(dir.path() + name + ".new", dir.path() + name);
    }
    Files contents() const
    {
        Files result;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
            auto name = entry.path().string().substr(dir.path().size());
            // Folders are given the trailing slash and empty content that MemoryDisk holds for
            // them, so that one expected `Files` fits both disks.
            if (entry.is_directory())
                result[name + "/"] = "";
            else
                result[name] = dir.read(name);
        }
        return result;
    }

    TempDir dir;
    std::error_code syncError;

protected:
    int syncDescriptor(int fd) override
    {
        // The seam answers with a plain errno number, 0 for success, so the value is taken out of
        // the error_code. Without an error set, the folder is really synced.
        return syncError ? syncError.value() : PosixFileSystem::syncDescriptor(fd);
    }
};

// Asks to stop once `stopAt` files are done; 0 never.
class StopAfter : public RenameProgress {
public:
    explicit StopAfter(int stopAt) : stopAt_(stopAt) {}
    // A false answer ends the run after the file just done. With `stopAt` 2, file 1 gives true and
    // file 2 gives false, so a third file keeps its name.
    bool fileDone(int done) override { return stopAt_ == 0 || done < stopAt_; }

private:
    int stopAt_;
};

enum class Change { remove, write, replace };

// Something done to the folder after the runs and before the first undo; `content` is not used for
// a removal.
struct Meanwhile {
    Change change;
    std::string name, content;
};

struct Run {
    std::string prefix, suffix;
};

// One row of the table: the files in `before` are written, `dropped` is put in the list in that
// order, which decides the numbers, and each of `runs` renames the whole list. `after`, `entries`
// and `report` are what is expected once all the undos are done.
struct UndoCase {
    const char* name;
    Files before;
    Names dropped;
    std::vector<Run> runs;
    int runStopAt = 0;  // the last run's
    std::vector<Meanwhile> meanwhile;
    int undos = 1;
    int undoStopAt = 0;  // the first undo's
    bool syncFails = false;
    Files after;
    Names entries;
    // Of the last undo; %exists, %noent, %replaced, %io stand for the
    // reasons, %folder for the folder.
    std::string report;
    bool canUndoAfter = false;
};

void PrintTo(const UndoCase& c, std::ostream* os) { *os << c.name; }

// Each content is the file's number, so a comparison shows not only which names exist but also
// which file has each.
const Files kThree{{"IMG_1.JPG", "1"}, {"IMG_2.JPG", "2"}, {"IMG_3.JPG", "3"}};
const Names kDropped{"IMG_1.JPG", "IMG_2.JPG", "IMG_3.JPG"};
const Files kTrip{{"Trip-1.jpeg", "1"}, {"Trip-2.jpeg", "2"}, {"Trip-3.jpeg", "3"}};

const UndoCase kCases[] = {
    {"wholeRun", kThree, kDropped, {{"Trip-", ".jpeg"}}, 0, {}, 1, 0, false, kThree, kDropped, ""},
    {"runWithAFailedRename", {{"IMG_1.JPG", "1"}, {"IMG_2.JPG", "2"}, {"IMG_3.JPG", "3"}, {"Trip-2.jpeg", "OLD"}},
     kDropped, {{"Trip-", ".jpeg"}}, 0, {}, 1, 0, false,
     {{"IMG_1.JPG", "1"}, {"IMG_2.JPG", "2"}, {"IMG_3.JPG", "3"}, {"Trip-2.jpeg", "OLD"}}, kDropped, ""},
    {"stoppedRun", kThree, kDropped, {{"Trip-", ".jpeg"}}, 2, {}, 1, 0, false, kThree, kDropped, ""},
    {"twoRunsBackToTheFirstNames", kThree, kDropped, {{"Trip-", ".jpeg"}, {"Day-", ".jpg"}}, 0, {}, 2, 0,
     false, kThree, kDropped, ""},
    {"oneOfTwoRunsUndone", kThree, kDropped, {{"Trip-", ".jpeg"}, {"Day-", ".jpg"}}, 0, {}, 1, 0, false,
     kTrip, {"Trip-1.jpeg", "Trip-2.jpeg", "Trip-3.jpeg"}, "", true},
    {"chainUndoneInReverse", {{"2.jpeg", "two"}, {"3.jpeg", "three"}}, {"2.jpeg", "3.jpeg"}, {{"", ".jpeg"}},
     0, {}, 1, 0, false, {{"2.jpeg", "two"}, {"3.jpeg", "three"}}, {"2.jpeg", "3.jpeg"}, ""},
    {"oldNameTakenMeanwhile", kThree, kDropped, {{"Trip-", ".jpeg"}}, 0,
     {{Change::write, "IMG_2.JPG", "THEIRS"}}, 1, 0, false,
     {{"IMG_1.JPG", "1"}, {"IMG_2.JPG", "THEIRS"}, {"Trip-2.jpeg", "2"}, {"IMG_3.JPG", "3"}},
     {"IMG_1.JPG", "Trip-2.jpeg", "IMG_3.JPG"},
     "1 of 3 files could not get their old names back:\nTrip-2.jpeg -> IMG_2.JPG: %exists"},
    {"renamedFileDeleted", kThree, kDropped, {{"Trip-", ".jpeg"}}, 0, {{Change::remove, "Trip-2.jpeg", ""}},
     1, 0, false, {{"IMG_1.JPG", "1"}, {"IMG_3.JPG", "3"}}, {"IMG_1.JPG", "Trip-2.jpeg", "IMG_3.JPG"},
     "1 of 3 files could not get their old names back:\nTrip-2.jpeg -> IMG_2.JPG: %noent"},
    {"renamedFileReplaced", kThree, kDropped, {{"Trip-", ".jpeg"}}, 0,
     {{Change::replace, "Trip-2.jpeg", "OTHER"}}, 1, 0, false,
     {{"IMG_1.JPG", "1"}, {"Trip-2.jpeg", "OTHER"}, {"IMG_3.JPG", "3"}},
     {"IMG_1.JPG", "Trip-2.jpeg", "IMG_3.JPG"},
     "1 of 3 files could not get their old names back:\nTrip-2.jpeg -> IMG_2.JPG: %replaced"},
    {"nameThatIsNotUtf8", {{"\xff\xfe photo.jpg", "raw"}}, {"\xff\xfe photo.jpg"}, {{"\xe9t\xe9-", ".jpg"}}, 0,
     {}, 1, 0, false, {{"\xff\xfe photo.jpg", "raw"}}, {"\xff\xfe photo.jpg"}, ""},
    {"prefixWithASlash", {{"sub/", ""}, {"a.jpg", "A"}, {"b.jpg", "B"}}, {"a.jpg", "b.jpg"}, {{"sub/", ".jpg"}},
     0, {}, 1, 0, false, {{"sub/", ""}, {"a.jpg", "A"}, {"b.jpg", "B"}}, {"a.jpg", "b.jpg"}, ""},
    {"failedFolderSync", kThree, kDropped, {{"Trip-", ".jpeg"}}, 0, {}, 1, 0, true, kThree, kDropped,
     "Old names in %folder may not be on the disk: %io"},
    {"stoppedUndo", kThree, kDropped, {{"Trip-", ".jpeg"}}, 0, {}, 1, 1, false,
     {{"Trip-1.jpeg", "1"}, {"Trip-2.jpeg", "2"}, {"IMG_3.JPG", "3"}},
     {"Trip-1.jpeg", "Trip-2.jpeg", "IMG_3.JPG"},
     "Restoring stopped: 1 of 3 files got their old names back, the other 2 keep their new names.", true},
    {"stoppedUndoThenUndoAgain", kThree, kDropped, {{"Trip-", ".jpeg"}}, 0, {}, 2, 1, false, kThree, kDropped,
     ""},
};

// Messages differ between platforms and the temporary folder between runs, so the table holds
// marks that are filled in here.
std::string withReasons(std::string text, const std::string& folder)
{
    const std::pair<const char*, std::string> reasons[] = {
        {"%exists", std::make_error_code(std::errc::file_exists).message()},
        {"%noent", std::make_error_code(std::errc::no_such_file_or_directory).message()},
        {"%replaced", make_error_code(UndoError::replaced).message()},
        {"%io", std::make_error_code(std::errc::io_error).message()},
        {"%folder", folder},
    };
    // The search goes on behind the text just put in, so a text that holds its own mark cannot
    // keep the loop going. The folder is last, so that its path is not searched for the other
    // marks.
    for (const auto& [mark, reason] : reasons)
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + reason.size()))
            text.replace(at, std::string(mark).size(), reason);
    return text;
}

enum class DiskKind { memory, real };

void PrintTo(DiskKind kind, std::ostream* os)
{
    *os << (kind == DiskKind::memory ? "memory disk" : "real folder");
}

class UndoTable : public testing::TestWithParam<std::tuple<UndoCase, DiskKind>> {
protected:
    // A template because write(), remove(), replace(), contents() and `syncError` are not part of
    // FileSystem; the two disks merely offer them under the same names.
    template <class Disk>
    void check(Disk& disk, const std::string& folder)
    {
        const UndoCase& c = std::get<0>(GetParam());
        for (const auto& [name, content] : c.before)
            disk.write(name, content);
        FileList list;
        std::vector<std::string> paths;
        for (const auto& name : c.dropped)
            paths.push_back(folder + name);
        list.addDropped(paths);

        RenameHistory history;
        for (std::size_t i = 0; i < c.runs.size(); ++i) {
            // Only the last run may be stopped. Each run also renames the list's entries, so the
            // second starts from the names the first gave.
            StopAfter progress(i + 1 == c.runs.size() ? c.runStopAt : 0);
            RenameRecord record;
            renameAll(list, c.runs[i].prefix, c.runs[i].suffix, disk, &progress, &record);
            history.add(std::move(record));
        }
        for (const auto& change : c.meanwhile) {
            if (change.change == Change::remove)
                disk.remove(change.name);
            else if (change.change == Change::write)
                disk.write(change.name, change.content);
            else
                disk.replace(change.name, change.content);
        }
        // Set only now, so that the runs sync without an error and just the undo meets it.
        disk.syncError = c.syncFails ? std::make_error_code(std::errc::io_error) : std::error_code{};

        std::string report;
        for (int k = 0; k < c.undos; ++k) {
            // last() needs a record to give, so the test ends here if there is none.
            ASSERT_TRUE(history.canUndo()) << "undo " << k;
            // Read before undoLast, which takes restored files out of the history. After a run
            // stopped at 2 of 3 files this is 2, and after an undo stopped at 1 of 3 the next one
            // also counts 2.
            const int total = static_cast<int>(history.last().files.size());
            StopAfter progress(k == 0 ? c.undoStopAt : 0);
            const UndoOutcome outcome = history.undoLast(disk, &progress);
            restoreEntries(list, outcome);
            // A stop asked for at the last file leaves nothing undone and counts as a whole undo,
            // hence the comparison with `total`. Only the report of the last undo is kept.
            const bool stopped = k == 0 && c.undoStopAt > 0 && c.undoStopAt < total;
            report = stopped ? stoppedUndoReport(outcome.failures, c.undoStopAt, total, folder)
                             : undoFailureReport(outcome.failures, total, folder);
        }

        EXPECT_EQ(disk.contents(), c.after);
        Names entries;
        for (int i = 0; i < list.count(); ++i) {
            entries.push_back(list.entry(i));
            EXPECT_FALSE(list.isSelected(i)) << i;
        }
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(report, withReasons(c.report, folder));
        EXPECT_EQ(history.canUndo(), c.canUndoAfter);
    }
};

TEST_P(UndoTable, RestoresWhatTheRunRenamedAndNothingElse)
{
    if (std::get<1>(GetParam()) == DiskKind::memory) {
        // The root and the folder given to check() must be the same text: the disk puts one before
        // its names, the list's paths begin with the other.
        MemoryDisk disk("/p/");
        check(disk, "/p/");
    } else {
        RealDisk disk;
        check(disk, disk.dir.path());
    }
}

INSTANTIATE_TEST_SUITE_P(Undos, UndoTable,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::Values(DiskKind::memory, DiskKind::real)),
                         [](const auto& info) {
                             // Each case runs once on each disk, and googletest wants unique
                             // names, so the disk is added.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == DiskKind::memory ? "_memoryDisk" : "_realFolder");
                         });

// The list may have changed since the run: only the entries that still
// show a restored file change.
TEST(RestoreEntries, ChangesOnlyTheEntriesThatShowARestoredFile)
{
    MemoryDisk disk("/p/");
    for (const char* name : {"IMG_1.JPG", "IMG_2.JPG", "IMG_3.JPG", "other.jpg"})
        disk.write(name, name);
    FileList list;
    list.addDropped({"/p/IMG_1.JPG", "/p/IMG_2.JPG", "/p/IMG_3.JPG"});
    RenameHistory history;
    RenameRecord record;
    renameAll(list, "Trip-", ".jpeg", disk, nullptr, &record);
    history.add(std::move(record));

    // The list is now out of step with the record: the run's second file is entry 0, its first is
    // entry 1, its third is gone and a stranger is entry 2. Going by the record's positions would
    // give the wrong entries their names back, so they have to be matched by the name they show.
    list.mvDown(0);  // Trip-2, Trip-1, Trip-3
    list.setSelected(1, false);
    list.setSelected(2, true);
    list.rmSelected();  // Trip-2, Trip-1
    list.addDropped({"/p/other.jpg"});
    list.setSelected(1, true);
    list.setCaret(1);

    restoreEntries(list, history.undoLast(disk));

    EXPECT_EQ(list.entry(0), "IMG_2.JPG");
    EXPECT_EQ(list.entry(1), "IMG_1.JPG");
    EXPECT_EQ(list.entry(2), "other.jpg");
    // An entry that gets its old name back loses its selection, while the caret stays where it
    // was.
    EXPECT_FALSE(list.isSelected(1));
    EXPECT_EQ(list.caret(), 1);
    // The removed entry's file is restored on the disk all the same.
    EXPECT_EQ(disk.contents(), (Files{{"IMG_1.JPG", "IMG_1.JPG"}, {"IMG_2.JPG", "IMG_2.JPG"},
                                      {"IMG_3.JPG", "IMG_3.JPG"}, {"other.jpg", "other.jpg"}}));
}

// A list whose folder is now another shows no restored file.
TEST(RestoreEntries, ListOfAnotherFolderIsLeftAsItIs)
{
    MemoryDisk disk("/p/");
    disk.write("a", "A");
    FileList list;
    list.addDropped({"/p/a"});
    RenameRecord record;
    renameAll(list, "b", "", disk, nullptr, &record);
    // The drop moves the list to /q/ but keeps the old entry, so both now read b1, the name the
    // run gave in /p/. By name alone both would match the restored file; the folder has to be
    // compared too.
    list.addDropped({"/q/b1"});
    UndoOutcome outcome = undoRenames(record, disk);
    // Makes sure a file was restored, as otherwise an unchanged list would prove nothing.
    ASSERT_EQ(outcome.restored.size(), 1u);
    restoreEntries(list, outcome);
    EXPECT_EQ(list.entry(0), "b1");
    EXPECT_EQ(list.entry(1), "b1");
}

TEST(RenameHistory, RunThatRenamedNothingLeavesNothingToUndo)
{
    MemoryDisk disk("/p/");
    disk.write("1.jpeg", "x");
    FileList list;
    // The first file already has the name the run gives it and the second does not exist, so
    // neither a rename to the same name nor a failed one may enter the record.
    list.addDropped({"/p/1.jpeg", "/p/gone"});
    RenameRecord record;
    renameAll(list, "", ".jpeg", disk, nullptr, &record);
    EXPECT_TRUE(record.files.empty());
    RenameHistory history;
    history.add(std::move(record));
    EXPECT_FALSE(history.canUndo());
}

// The report shortens after 20 lines, as a run's.
TEST(UndoReport, TwentyLinesThenACount)
{
    std::vector<RenameFailure> failures;
    for (int i = 0; i < 23; ++i)
        failures.push_back({i, "/p/new" + std::to_string(i), "/p/old" + std::to_string(i),
                            std::make_error_code(std::errc::file_exists)});
    const std::string text = undoFailureReport(failures, 40, "/p/");
    std::istringstream lines(text);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);)
        got.push_back(line);
    // The heading, 20 failures and the closing count make 22 lines; checked first because the
    // lines below index up to 21.
    ASSERT_EQ(got.size(), 22u);
    EXPECT_EQ(got[0], "23 of 40 files could not get their old names back:");
    EXPECT_EQ(got[1], "new0 -> old0: " + std::make_error_code(std::errc::file_exists).message());
    EXPECT_EQ(got[21], "... and 3 more.");
}

// A FUSE mount's numbers, made up: once `renumbered`, every file answers
// with another number than before, as after the kernel forgot it.
class MadeUpNumbers : public RealDisk {
public:
    bool fuse = true;
    bool renumbered = false;

protected:
    int statName(const char* path, struct stat* st) override
    {
        const int err = PosixFileSystem::statName(path, st);
        // Only a successful look-up has filled `st`. Size and time stay as they are, which leaves
        // them as the means to know the file.
        if (!err && renumbered)
            st->st_ino += 1000;
        return err;
    }
    bool keepsInodeNumbers(const char*) override { return !fuse; }
};

struct RenumberCase {
    const char* title;
    bool fuse;
    Files after;
    std::string report;
};

class Renumbered : public testing::TestWithParam<RenumberCase> {};

// Where the file system makes its numbers up, a file that kept its size and
// time is still the one renamed; one put in its place is not. A local
// disk's numbers stand alone.
TEST_P(Renumbered, FileIsKnownByItsSizeAndTimeOnlyWhereNumbersAreMadeUp)
{
    const RenumberCase& c = GetParam();
    MadeUpNumbers disk;
    disk.fuse = c.fuse;
    const std::string folder = disk.dir.path();
    for (const char* name : {"IMG_1.JPG", "IMG_2.JPG"})
        disk.write(name, std::string(name).substr(4, 1));
    FileList list;
    list.addDropped({folder + "IMG_1.JPG", folder + "IMG_2.JPG"});
    RenameRecord record;
    renameAll(list, "Trip-", ".jpeg", disk, nullptr, &record);
    RenameHistory history;
    history.add(std::move(record));

    // OTHER has five bytes where the renamed file had one, so its size gives it away even when
    // numbers do not count.
    disk.replace("Trip-2.jpeg", "OTHER");
    // From here both files answer with new numbers, also Trip-1.jpeg, which nobody touched.
    disk.renumbered = true;
    const UndoOutcome outcome = history.undoLast(disk);

    EXPECT_EQ(disk.contents(), c.after);
    EXPECT_EQ(undoFailureReport(outcome.failures, 2, folder), withReasons(c.report, folder));
}

// On the FUSE mount Trip-1.jpeg is known by its size and time and gets its name back. On the local
// disk its changed number is enough to refuse it, and the two failures are listed in the order of
// the undo, last rename first.
INSTANTIATE_TEST_SUITE_P(Mounts, Renumbered,
                         testing::Values(RenumberCase{"fuseMount", true,
                                                      {{"IMG_1.JPG", "1"}, {"Trip-2.jpeg", "OTHER"}},
                                                      "1 of 2 files could not get their old names back:\n"
                                                      "Trip-2.jpeg -> IMG_2.JPG: %replaced"},
                                         RenumberCase{"localDisk", false,
                                                      {{"Trip-1.jpeg", "1"}, {"Trip-2.jpeg", "OTHER"}},
                                                      "2 of 2 files could not get their old names back:\n"
                                                      "Trip-2.jpeg -> IMG_2.JPG: %replaced\n"
                                                      "Trip-1.jpeg -> IMG_1.JPG: %replaced"}),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
