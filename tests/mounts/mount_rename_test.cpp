// Rename runs on the file systems where photos live, each mounted for real
// through FUSE: sshfs, rclone, exfat-fuse, fusefat and ntfs-3g. One table
// of cases runs on each; what a run did is read from the served folder or
// the image, never through the mount that did it.

#include "core/file_list.h"
#include "core/file_system.h"
#include "core/rename_undo.h"
#include "core/sequence_rename.h"
#include "tests/mounts/exfat_image.h"
#include "tests/mounts/fat_image.h"
#include "tests/mounts/mount_guard.h"
#include "tests/mounts/ntfs_image.h"
#include "tests/mounts/rclone_folder.h"
#include "tests/mounts/sshfs_folder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using quillmark::RenameStep;

namespace {

using Names = std::vector<std::string>;

enum class Kind { sshfs, rclone, exfat, fat, ntfs };

struct KindInfo {
    Kind kind;
    const char* name;
    RenameStep fileStep;  // the step that renames a file there
    bool keepsFolderFiles;
};

// fusefat loses a folder's files on any rename of the folder, mv's too.
const KindInfo kKinds[] = {
    {Kind::sshfs, "sshfs", RenameStep::exclusiveCheckThenRename, true},
    {Kind::rclone, "rclone", RenameStep::exclusiveCheckThenRename, true},
    {Kind::exfat, "exfatFuse", RenameStep::exclusiveCheckThenRename, true},
    {Kind::fat, "fusefat", RenameStep::exclusiveCheckThenRename, false},
    {Kind::ntfs, "ntfs3g", RenameStep::linkThenUnlink, true},
};

std::unique_ptr<MountedFolder> makeFolder(Kind kind)
{
    switch (kind) {
    case Kind::sshfs:
        return std::make_unique<SshfsFolder>();
    case Kind::rclone:
        return std::make_unique<RcloneFolder>();
    case Kind::exfat:
        return std::make_unique<ExfatImage>();
    case Kind::fat:
        return std::make_unique<FatImage>();
    case Kind::ntfs:
        return std::make_unique<NtfsImage>();
    }
    return nullptr;
}

struct Run {
    std::string prefix, suffix;
};

struct Failure {
    int index;
    int error;
    bool operator==(const Failure&) const = default;
};

struct RunCase {
    const char* name;
    Files before;
    Names dropped;  // in list order
    std::vector<Run> runs;
    // Written behind the mount's back just before the last run, after the
    // mount has looked for the names and found none.
    Files behind;
    Names entries;  // after the last run
    std::vector<Failure> failures;  // of the last run
    Files after;
    bool hasFolder = false;
};

const RunCase kCases[] = {
    {"plainRun", {{"a.jpg", "A"}, {"b.jpg", "B"}, {"c.jpg", "C"}}, {"b.jpg", "a.jpg", "c.jpg"},
     {{"trip", ".jpeg"}}, {}, {"trip1.jpeg", "trip2.jpeg", "trip3.jpeg"}, {},
     {{"trip1.jpeg", "B"}, {"trip2.jpeg", "A"}, {"trip3.jpeg", "C"}}},
    {"existingTargetKept", {{"a.jpg", "A"}, {"b.jpg", "B"}, {"trip2.jpeg", "OLD"}}, {"b.jpg", "a.jpg"},
     {{"trip", ".jpeg"}}, {}, {"trip1.jpeg", "a.jpg"}, {{1, EEXIST}},
     {{"trip1.jpeg", "B"}, {"a.jpg", "A"}, {"trip2.jpeg", "OLD"}}},
    {"swap", {{"1.jpeg", "ONE"}, {"2.jpeg", "TWO"}}, {"2.jpeg", "1.jpeg"}, {{"", ".jpeg"}}, {},
     {"2.jpeg", "1.jpeg"}, {{0, EEXIST}, {1, EEXIST}}, {{"1.jpeg", "ONE"}, {"2.jpeg", "TWO"}}},
    {"folderEntry", {{"album/", ""}, {"album/p.jpg", "P"}, {"a.jpg", "A"}}, {"album", "a.jpg"},
     {{"trip", ".jpeg"}}, {}, {"trip1.jpeg", "trip2.jpeg"}, {},
     {{"trip1.jpeg/", ""}, {"trip1.jpeg/p.jpg", "P"}, {"trip2.jpeg", "A"}}, true},
    {"moveIntoSubfolder", {{"sub/", ""}, {"a.jpg", "A"}, {"b.jpg", "B"}}, {"a.jpg", "b.jpg"},
     {{"sub/", ".jpg"}}, {}, {"sub/1.jpg", "sub/2.jpg"}, {}, {{"sub/", ""}, {"sub/1.jpg", "A"}, {"sub/2.jpg", "B"}}},
    {"secondRunWithNewTexts", {{"a.jpg", "A"}, {"b.jpg", "B"}}, {"b.jpg", "a.jpg"},
     {{"trip", ".jpeg"}, {"day-", ".jpg"}}, {}, {"day-1.jpg", "day-2.jpg"}, {},
     {{"day-1.jpg", "B"}, {"day-2.jpg", "A"}}},
    {"targetWrittenBehindTheMount", {{"a.jpg", "A"}, {"b.jpg", "B"}}, {"b.jpg", "a.jpg"}, {{"trip", ".jpeg"}},
     {{"trip1.jpeg", "THEIRS"}}, {"b.jpg", "trip2.jpeg"}, {{0, EEXIST}},
     {{"b.jpg", "B"}, {"trip1.jpeg", "THEIRS"}, {"trip2.jpeg", "A"}}},
};

struct MountCase {
    KindInfo kind;
    const RunCase* run;
};

void PrintTo(const MountCase& c, std::ostream* os) { *os << c.kind.name << "_" << c.run->name; }

// Every case on every kind, but: no folder entry on fusefat; a file written
// behind the mount only where the mount can be trusted to see it, which
// rclone's directory cache does not for up to its cache time.
std::vector<MountCase> allCases()
{
    std::vector<MountCase> cases;
    for (const auto& kind : kKinds) {
        for (const auto& run : kCases) {
            if (run.hasFolder && !kind.keepsFolderFiles)
                continue;
            if (!run.behind.empty() && kind.kind != Kind::sshfs)
                continue;
            cases.push_back({kind, &run});
        }
    }
    return cases;
}

// Notes the step of every rename that worked, file by file.
class StepRecorder : public quillmark::PosixFileSystem {
public:
    std::error_code rename(const std::string& from, const std::string& to) override
    {
        const auto error = PosixFileSystem::rename(from, to);
        if (!error) {
            struct stat st {};
            const bool folder = ::lstat(to.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            (folder ? folderSteps : fileSteps).insert(*lastStep());
        }
        return error;
    }
    std::set<RenameStep> fileSteps, folderSteps;
};

std::set<RenameStep> stepsOf(const RunCase& c, const KindInfo& kind, bool folders)
{
    const bool anyWorked = c.failures.size() < c.dropped.size();
    if (!anyWorked)
        return {};
    if (folders)
        return c.hasFolder ? std::set<RenameStep>{RenameStep::checkThenRename} : std::set<RenameStep>{};
    return {kind.fileStep};
}

// Read from the served folder or the image once the mount is down.
void expectHolds(MountedFolder& folder, const Files& expected)
{
    folder.settle();
    ASSERT_EQ(folder.unmount(), "");
    std::string readError;
    const Files after = folder.contents(&readError);
    ASSERT_EQ(readError, "");
    EXPECT_EQ(after, expected) << "the file system holds " << describe(after);
}

class MountRename : public testing::TestWithParam<MountCase> {};

TEST_P(MountRename, RenamesAsOnALocalDiskAndNeverReplaces)
{
    const KindInfo& kind = GetParam().kind;
    const RunCase& c = *GetParam().run;
    TempDir scratch;
    auto folder = makeFolder(kind.kind);
    const std::string mountError = folder->mount(scratch.path().substr(0, scratch.path().size() - 1), c.before);
    ASSERT_EQ(mountError, "");

    quillmark::FileList list;
    std::vector<std::string> paths;
    for (const auto& name : c.dropped)
        paths.push_back(folder->path() + name);
    list.addDropped(paths);
    StepRecorder fs;
    std::vector<quillmark::RenameFailure> failures;
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
        if (i + 1 == c.runs.size() && !c.behind.empty()) {
            // The mount has looked for each name and listed the folder, and
            // may answer from what it saw.
            for (const auto& [name, content] : c.behind) {
                struct stat st {};
                ASSERT_NE(::lstat((folder->path() + name).c_str(), &st), 0) << name;
            }
            for (const auto& entry : std::filesystem::directory_iterator(folder->path()))
                ASSERT_FALSE(c.behind.contains(entry.path().filename().string()));
            ASSERT_TRUE(folder->writeBehind(c.behind));
        }
        failures = quillmark::renameAll(list, c.runs[i].prefix, c.runs[i].suffix, fs);
    }

    Names entries;
    for (int i = 0; i < list.count(); ++i)
        entries.push_back(list.entry(i));
    EXPECT_EQ(entries, c.entries);
    std::vector<Failure> failed;
    for (const auto& failure : failures) {
        failed.push_back({failure.index, failure.error.value()});
        EXPECT_EQ(failure.step, quillmark::RenameFailure::Step::rename) << failure.error.message();
    }
    EXPECT_EQ(failed, c.failures);
    EXPECT_EQ(fs.fileSteps, stepsOf(c, kind, false));
    EXPECT_EQ(fs.folderSteps, stepsOf(c, kind, true));

    expectHolds(*folder, c.after);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, MountRename, testing::ValuesIn(allCases()),
                         [](const auto& info) {
                             return std::string(info.param.kind.name) + "_" + info.param.run->name;
                         });

// Undo on the file systems that refuse the no-replace flag: the old names
// come back through the same steps as a run's renames, and an old name that
// another file took meanwhile is not replaced.
struct UndoCase {
    const char* name;
    Files taken;  // written through the mount after the run
    Names entries;
    std::size_t failures;
    Files after;
};

const UndoCase kUndoCases[] = {
    {"wholeRun", {}, {"b.jpg", "a.jpg", "c.jpg"}, 0, {{"a.jpg", "A"}, {"b.jpg", "B"}, {"c.jpg", "C"}}},
    {"oldNameTaken", {{"a.jpg", "THEIRS"}}, {"b.jpg", "trip2.jpeg", "c.jpg"}, 1,
     {{"a.jpg", "THEIRS"}, {"b.jpg", "B"}, {"c.jpg", "C"}, {"trip2.jpeg", "A"}}},
};

struct MountUndoCase {
    KindInfo kind;
    const UndoCase* undo;
};

void PrintTo(const MountUndoCase& c, std::ostream* os) { *os << c.kind.name << "_" << c.undo->name; }

std::vector<MountUndoCase> undoCases()
{
    std::vector<MountUndoCase> cases;
    for (const auto& kind : kKinds)
        if (kind.kind == Kind::sshfs || kind.kind == Kind::rclone)
            for (const auto& undo : kUndoCases)
                cases.push_back({kind, &undo});
    return cases;
}

class MountUndo : public testing::TestWithParam<MountUndoCase> {};

TEST_P(MountUndo, GivesTheOldNamesBackAndNeverReplaces)
{
    const KindInfo& kind = GetParam().kind;
    const UndoCase& c = *GetParam().undo;
    TempDir scratch;
    auto folder = makeFolder(kind.kind);
    ASSERT_EQ(folder->mount(scratch.path().substr(0, scratch.path().size() - 1),
                            {{"a.jpg", "A"}, {"b.jpg", "B"}, {"c.jpg", "C"}}),
              "");

    quillmark::FileList list;
    list.addDropped({folder->path() + "b.jpg", folder->path() + "a.jpg", folder->path() + "c.jpg"});
    StepRecorder fs;
    quillmark::RenameHistory history;
    quillmark::RenameRecord record;
    ASSERT_TRUE(quillmark::renameAll(list, "trip", ".jpeg", fs, nullptr, &record).empty());
    history.add(std::move(record));
    for (const auto& [name, content] : c.taken) {
        FILE* file = std::fopen((folder->path() + name).c_str(), "wx");
        ASSERT_TRUE(file) << name;
        std::fputs(content.c_str(), file);
        ASSERT_EQ(std::fclose(file), 0);
    }
    fs.fileSteps.clear();
    const quillmark::UndoOutcome outcome = history.undoLast(fs);
    quillmark::restoreEntries(list, outcome);

    EXPECT_EQ(outcome.failures.size(), c.failures);
    for (const auto& failure : outcome.failures)
        EXPECT_EQ(failure.error, std::errc::file_exists) << failure.to;
    Names entries;
    for (int i = 0; i < list.count(); ++i)
        entries.push_back(list.entry(i));
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(fs.fileSteps, std::set<RenameStep>{kind.fileStep});
    EXPECT_FALSE(history.canUndo());

    expectHolds(*folder, c.after);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, MountUndo, testing::ValuesIn(undoCases()),
                         [](const auto& info) {
                             return std::string(info.param.kind.name) + "_" + info.param.undo->name;
                         });

}  // namespace

// Mounting takes root, for the loop devices, and /dev/fuse.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!testing::GTEST_FLAG(list_tests)) {
        if (::geteuid() != 0) {
            std::fprintf(stderr, "these tests mount file systems and must run as root\n");
            return 1;
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            std::fprintf(stderr, "/dev/fuse is needed (the kernel's fuse module)\n");
            return 1;
        }
    }
    MountGuard guard;
    return guard.run([] { return RUN_ALL_TESTS(); });
}
