#include "core/rename_report.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

using namespace quillmark;

namespace {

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
    const auto exists = std::make_error_code(std::errc::file_exists).message();
    EXPECT_EQ(renameFailureReport(failures(2), 5, "/p/"),
              "2 of 5 files could not be renamed:\n"
              "old0 -> new0: " + exists + "\n"
              "old1 -> new1: " + exists);
}

TEST(RenameFailureReport, ShortensTheListAfterTwentyLines)
{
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

}  // namespace
