#include "core/sequence_rename.h"

#include "core/file_list.h"
#include "core/file_system.h"
#include "tests/core/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace quillmark;

namespace {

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
        return "n" + std::to_string(info.param.number) + "_of_" + std::to_string(info.param.count);
    });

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
        list.addDropped(paths);
        return list;
    }

    static std::vector<std::string> entries(const FileList& list)
    {
        std::vector<std::string> result;
        for (int i = 0; i < list.count(); ++i)
            result.push_back(list.entry(i));
        return result;
    }

    TempDir dir;
    PosixFileSystem fs;
};

TEST_F(RenameAllTest, RenamesInListOrderAndClearsEveryMark)
{
    auto list = drop({"c.jpg", "a.jpg", "b.jpg"});
    list.setSelected(0, true);
    list.setSelected(2, true);
    list.setCaret(2);

    EXPECT_TRUE(renameAll(list, "trip", ".jpeg", fs).empty());

    EXPECT_EQ(entries(list), (std::vector<std::string>{"trip1.jpeg", "trip2.jpeg", "trip3.jpeg"}));
    EXPECT_EQ(dir.read("trip1.jpeg"), "c.jpg");
    EXPECT_EQ(dir.read("trip2.jpeg"), "a.jpg");
    EXPECT_EQ(dir.read("trip3.jpeg"), "b.jpg");
    EXPECT_EQ(dir.names().size(), 3u);
    for (int i = 0; i < list.count(); ++i)
        EXPECT_FALSE(list.isSelected(i));
    EXPECT_EQ(list.caret(), 2);
}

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

TEST_F(RenameAllTest, SwapLeavesTheDiskAndTheListAsTheyWere)
{
    auto list = drop({"2.jpeg", "1.jpeg"});
    const auto failures = renameAll(list, "", ".jpeg", fs);

    EXPECT_EQ(entries(list), (std::vector<std::string>{"2.jpeg", "1.jpeg"}));
    EXPECT_EQ(dir.read("1.jpeg"), "1.jpeg");
    EXPECT_EQ(dir.read("2.jpeg"), "2.jpeg");
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].index, 0);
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
    EXPECT_TRUE(renameAll(list, "", ".jpeg", fs).empty());
    EXPECT_EQ(dir.read("1.jpeg"), "2.jpeg");
    EXPECT_EQ(dir.read("2.jpeg"), "3.jpeg");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"1.jpeg", "2.jpeg"}));
}

TEST_F(RenameAllTest, ExistingTargetIsNeverOverwrittenAndTheRunGoesOn)
{
    auto list = drop({"a", "b", "c"});
    dir.write("p2", "not in the list");
    const auto failures = renameAll(list, "p", "", fs);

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
    std::remove((dir.path() + "gone").c_str());
    const auto failures = renameAll(list, "", ".x", fs);

    EXPECT_EQ(entries(list), (std::vector<std::string>{"1.x", "gone", "3.x"}));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].error, std::errc::no_such_file_or_directory);
}

TEST_F(RenameAllTest, PrefixWithASlashMovesIntoAnExistingSubfolder)
{
    auto list = drop({"a", "b"});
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
    auto list = drop({"\xff\xfe photo.jpg"});
    EXPECT_TRUE(renameAll(list, "\xe9t\xe9-", ".jpg", fs).empty());
    EXPECT_EQ(list.entry(0), "\xe9t\xe9-1.jpg");
    EXPECT_EQ(dir.names(), std::set<std::string>{"\xe9t\xe9-1.jpg"});
    EXPECT_EQ(dir.read("\xe9t\xe9-1.jpg"), "\xff\xfe photo.jpg");
}

// Another program creates a target between two renames of the run.
class RacingFileSystem : public PosixFileSystem {
public:
    RacingFileSystem(std::string intruder) : intruder_(std::move(intruder)) {}
    std::error_code rename(const std::string& from, const std::string& to) override
    {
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
    RacingFileSystem racing(dir.path() + "2");
    const auto failures = renameAll(list, "", "", racing);

    EXPECT_EQ(dir.read("2"), "theirs");
    EXPECT_EQ(dir.read("b"), "b");
    EXPECT_EQ(entries(list), (std::vector<std::string>{"1", "b"}));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].error, std::errc::file_exists);
}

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
    const auto failures = renameAll(list, "trip\0x"s, ".jpeg", fs);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].error, std::errc::invalid_argument);
    EXPECT_EQ(failures[1].to, dir.path() + "trip\0x2.jpeg"s);
    EXPECT_EQ(entries(list), (std::vector<std::string>{"a.jpg", "b.jpg"}));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"a.jpg", "b.jpg"}));
}

TEST_F(RenameAllTest, EmptyListTouchesNothing)
{
    FileList list;
    dir.write("keep", "x");
    EXPECT_TRUE(renameAll(list, "p", ".jpeg", fs).empty());
    EXPECT_EQ(dir.names(), std::set<std::string>{"keep"});
}

}  // namespace
