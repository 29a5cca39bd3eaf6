/*
 * Checks the text made from a rename run's failures, with no disk involved. failures() and
 * syncFailure() build them, and renameFailureReport gets them with the run's file count and the
 * folder to cut from the names. Failed syncs come first, then the count line, then the failed
 * renames; past 20 failures a last line counts the rest.
 */
#include "core/rename_report.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

using namespace quillmark;

namespace {

// Names are numbered from 0, so old19 is the twentieth and the last name printed shows where a
// list was cut.
std::vector<RenameFailure> failures(int n)
{
    std::vector<RenameFailure> result;
    for (int i = 0; i < n; ++i)
        result.push_back({i, "/p/old" + std::to_string(i), "/p/new" + std::to_string(i),
                          std::make_error_code(std::errc::file_exists)});
    return result;
}

TEST(RenameFailureReport, ListsEachFailureWithItsReason)
{
    // The wording of a reason is the platform's, so it is asked for here and not spelled out.
    const auto exists = std::make_error_code(std::errc::file_exists).message();
    EXPECT_EQ(renameFailureReport(failures(2), 5, "/p/"),
              "2 of 5 files could not be renamed:\n"
              "old0 -> new0: " + exists + "\n"
              "old1 -> new1: " + exists);
}

// A run without failures has nothing to tell, whatever the limit.
TEST(RenameFailureReport, NoFailuresGiveNoText)
{
    EXPECT_EQ(renameFailureReport({}, 5, "/p/"), "");
    EXPECT_EQ(renameFailureReport({}, 0, "/p/", 0), "");
}

TEST(RenameFailureReport, ShortensTheListAfterTwentyLines)
{
    // Of 23 failures, old0 to old19 are listed and 23 - 20 = 3 are counted; exactly 20 get no such
    // line.
    const auto text = renameFailureReport(failures(23), 30, "/p/");
    EXPECT_NE(text.find("old19 -> new19"), std::string::npos);
    EXPECT_EQ(text.find("old20"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\n... and 3 more."));
    EXPECT_TRUE(renameFailureReport(failures(20), 20, "/p/").ends_with("new19: " +
        std::make_error_code(std::errc::file_exists).message()));
}

TEST(RenameFailureReport, KeepsNamesAsBytesAndPathsOutsideTheFolderWhole)
{
    std::vector<RenameFailure> list{{0, "/p/\xff.jpg", "/q/1.jpg",
                                     std::make_error_code(std::errc::no_such_file_or_directory)}};
    const auto text = renameFailureReport(list, 1, "/p/");
    EXPECT_TRUE(text.starts_with("1 of 1 file could not be renamed:\n\xff.jpg -> /q/1.jpg: "));
}

RenameFailure syncFailure(const std::string& folder)
{
    // No list entry belongs to a folder, hence -1 and an empty old name; the folder goes where
    // failures() puts the new path.
    return {-1, {}, folder, std::make_error_code(std::errc::io_error), RenameFailure::Step::folderSync};
}

TEST(RenameFailureReport, FailedSyncNamesTheFolderInFullWithoutACountLine)
{
    const auto io = std::make_error_code(std::errc::io_error).message();
    EXPECT_EQ(renameFailureReport({syncFailure("/p/"), syncFailure("/p/sub/")}, 4, "/p/"),
              "New names in /p/ may not be on the disk: " + io + "\n"
              "New names in /p/sub/ may not be on the disk: " + io);
}

// A long list of failed renames must not push the sync out of sight.
TEST(RenameFailureReport, FailedSyncComesFirstAndCountsTowardsTheShortening)
{
    // The sync uses one of the 20 lines, so the renames end at old18 and 23 - 19 = 4 remain.
    auto list = failures(23);
    list.push_back(syncFailure("/p/"));
    const auto text = renameFailureReport(list, 30, "/p/");
    EXPECT_TRUE(text.starts_with("New names in /p/ may not be on the disk: "));
    EXPECT_NE(text.find("\n23 of 30 files could not be renamed:\nold0 -> new0: "), std::string::npos);
    EXPECT_NE(text.find("old18 -> new18"), std::string::npos);
    EXPECT_EQ(text.find("old19"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\n... and 4 more."));
}

}  // namespace
