// The command line's files and URLs on their way to the list, as a drop of
// them would come: each operand's rules, the desktop (a fake) for URLs of
// other schemes, and the names looked up through a FileSystem (a fake disk
// in memory), with the report of what was left out.

#include "core/argument_intake.h"

#include "core/file_system.h"
#include "tests/core/fake_resolver.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using quillmark::ArgumentIntake;
using Strings = std::vector<std::string>;
using Known = std::map<std::string, std::string>;

namespace {

const std::string F = "/home/ann/Photos";

// Files and folders by full path; every name look-up is counted.
class MemoryDisk : public quillmark::FileSystem {
public:
    // A name that ends in '/' is a folder.
    explicit MemoryDisk(const Strings& names)
    {
        for (const auto& name : names)
            (name.ends_with('/') ? folders_ : files_).insert(name.ends_with('/') ? name.substr(0, name.size() - 1) : name);
    }

    std::error_code rename(const std::string&, const std::string&) override { return {}; }
    std::unique_ptr<quillmark::FileReader> openFile(const std::string&) override { return nullptr; }
    std::error_code syncFolder(const std::string&) override { return {}; }
    std::error_code identify(const std::string&, quillmark::FileIdentity&) override
    {
        return std::make_error_code(std::errc::operation_not_supported);
    }

    std::vector<std::error_code> lookUpNames(const std::vector<NameQuery>& queries) override
    {
        ++calls;
        std::vector<std::error_code> answers;
        for (const auto& query : queries) {
            const std::string path(query.path);
            asked.push_back(query.folderOnly ? path + "/" : path);
            if (folders_.contains(path))
                answers.emplace_back();
            else if (files_.contains(path))
                answers.push_back(query.folderOnly ? std::make_error_code(std::errc::not_a_directory) : std::error_code());
            else
                answers.push_back(std::make_error_code(std::errc::no_such_file_or_directory));
        }
        return answers;
    }

    int calls = 0;
    Strings asked;

private:
    std::set<std::string> files_;
    std::set<std::string> folders_;
};

struct ArgumentCase {
    const char* title;
    Strings disk;       // full paths; a folder ends in '/'
    std::string workingDir;
    Strings operands;
    Known known;        // URL as the desktop is asked -> its path
    Strings paths;      // what is listed, in order
    std::string report;  // as the error box shows it
};

class ArgumentIntakeTest : public testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentIntakeTest, ListsTheArgumentsAsADropWould)
{
    const ArgumentCase& c = GetParam();
    FakeResolver desktop(c.known);
    MemoryDisk disk(c.disk);
    const ArgumentIntake intake(desktop, disk, "camera-pc", c.workingDir);
    const auto outcome = intake.take(c.operands);
    EXPECT_EQ(outcome.paths, c.paths);
    EXPECT_EQ(outcome.report(quillmark::reportLineLimit, ArgumentIntake::wording), c.report);
    EXPECT_EQ(outcome.total, static_cast<int>(c.operands.size()));
    EXPECT_EQ(outcome.paths.size() + outcome.leftOut.size(), c.operands.size());
    EXPECT_LE(disk.calls, 1);  // all names at once
}

const Strings photos{F + "/IMG_1.JPG", F + "/IMG_2.JPG", F + "/trip/", F + "/trip/IMG_3.JPG"};

Strings twentyOfOneFolder()
{
    Strings names;
    for (int i = 1; i <= 20; ++i)
        if (i != 7)
            names.push_back(F + "/IMG_" + std::to_string(i) + ".JPG");
    return names;
}

Strings twentyArguments()
{
    Strings arguments;
    for (int i = 1; i <= 20; ++i) {
        const std::string name = "IMG_" + std::to_string(i) + ".JPG";
        arguments.push_back(i == 13 ? F + "/" + name + "/" : name);
    }
    return arguments;
}

Strings twentyListed()
{
    Strings listed;
    for (int i = 1; i <= 20; ++i)
        if (i != 7 && i != 13)
            listed.push_back(F + "/IMG_" + std::to_string(i) + ".JPG");
    return listed;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentIntakeTest,
    testing::Values(
        ArgumentCase{"NoArguments", photos, F, {}, {}, {}, ""},
        ArgumentCase{"AbsolutePathsInTheirOrder", photos, F, {F + "/IMG_2.JPG", F + "/IMG_1.JPG"}, {},
                     {F + "/IMG_2.JPG", F + "/IMG_1.JPG"}, ""},
        ArgumentCase{"RelativePaths", photos, F + "/trip", {"../IMG_1.JPG", "./IMG_3.JPG"}, {},
                     {F + "/IMG_1.JPG", F + "/trip/IMG_3.JPG"}, ""},
        ArgumentCase{"FileUrlsWithEscapes", {F + "/a b#%&.jpg", F + "/\xc3\xa9t\xc3\xa9.jpg", F + "/c.jpg"}, F,
                     {"file://" + F + "/a%20b%23%25%26.jpg", "file://localhost" + F + "/%C3%A9t%C3%A9.jpg",
                      "file://camera-pc" + F + "/c.jpg"},
                     {}, {F + "/a b#%&.jpg", F + "/\xc3\xa9t\xc3\xa9.jpg", F + "/c.jpg"}, ""},
        ArgumentCase{"ANameThatIsNotUtf8", {F + "/\xe9t\xe9.jpg"}, F, {"\xe9t\xe9.jpg"}, {}, {F + "/\xe9t\xe9.jpg"},
                     ""},
        ArgumentCase{"AMissingFile", photos, F, {"IMG_1.JPG", "IMG_9.JPG", "a\nb.jpg"}, {}, {F + "/IMG_1.JPG"},
                     "2 of 3 arguments could not be listed:\nIMG_9.JPG: No such file or directory\n"
                     "a\\nb.jpg: No such file or directory"},
        ArgumentCase{"TwentyOfOneFolderOneMissingOneNotAFolder", twentyOfOneFolder(), F, twentyArguments(), {},
                     twentyListed(),
                     "2 of 20 arguments could not be listed:\nIMG_7.JPG: No such file or directory\n" + F +
                         "/IMG_13.JPG/: Not a directory"},
        ArgumentCase{"AFolder", photos, F, {"IMG_1.JPG", "trip/"}, {}, {F + "/IMG_1.JPG", F + "/trip"}, ""},
        ArgumentCase{"RemoteUrls", photos, F,
                     {"IMG_1.JPG", "ftp://127.0.0.1:2121/IMG_0001.jpg", "ftp://alice:secret@127.0.0.1:2121/missing.jpg"},
                     {{"ftp://127.0.0.1:2121/IMG_0001.jpg", "/k/127.0.0.1:2121/IMG_0001.jpg"}},
                     {F + "/IMG_1.JPG", "/k/127.0.0.1:2121/IMG_0001.jpg"},
                     "1 of 3 arguments could not be listed:\nftp://alice@127.0.0.1:2121/missing.jpg: the "
                     "desktop could not make it local (No such file or directory)"},
        // kio-fuse's answer is its affair: it is not looked up.
        ArgumentCase{"APathThatTheDesktopGaveIsNotLookedUp", {}, F, {"sftp://nas/a.jpg"},
                     {{"sftp://nas/a.jpg", "/k/sftp/nas/a.jpg"}}, {"/k/sftp/nas/a.jpg"}, ""},
        ArgumentCase{"AHostThatIsNotThisMachine", photos, F, {"IMG_2.JPG", "file://nas/p/a.jpg"}, {},
                     {F + "/IMG_2.JPG"},
                     "1 of 2 arguments could not be listed:\nfile://nas/p/a.jpg: a remote host in a file:// URL"},
        ArgumentCase{"NothingThatCanBeListed", photos, F, {"", "IMG_9.JPG", "https://example.org/missing.jpg"}, {},
                     {},
                     "None of the arguments could be listed:\n'': an empty argument names no file\n"
                     "IMG_9.JPG: No such file or directory\nhttps://example.org/missing.jpg: the desktop "
                     "could not make it local (No such file or directory)"},
        // The empty argument counts among the arguments.
        ArgumentCase{"AnEmptyArgumentIsCounted", photos, F, {"IMG_1.JPG", ""}, {}, {F + "/IMG_1.JPG"},
                     "1 of 2 arguments could not be listed:\n'': an empty argument names no file"},
        ArgumentCase{"TwoSlashesBeginAPathNotAUrl", {"/photos/a.jpg"}, F, {"//photos/a.jpg"}, {}, {"/photos/a.jpg"},
                     ""},
        ArgumentCase{"ACarriageReturnInAUrlIsEscaped", {}, F, {"ftp://h/a\rb.jpg"},
                     {{"ftp://h/a%0Db.jpg", "/k/ftp/h/a\rb.jpg"}}, {"/k/ftp/h/a\rb.jpg"}, ""},
        ArgumentCase{"ARelativePathWithoutAWorkingFolder", photos, "", {"IMG_1.JPG", F + "/IMG_2.JPG"}, {},
                     {F + "/IMG_2.JPG"},
                     "1 of 2 arguments could not be listed:\nIMG_1.JPG: a relative path, and the folder the "
                     "program was started in is unknown"},
        ArgumentCase{"ANulByte", photos, F, {std::string("IMG_1.JPG\0x", 11), "IMG_2.JPG"}, {}, {F + "/IMG_2.JPG"},
                     "1 of 2 arguments could not be listed:\nIMG_1.JPG\\x00x: a NUL byte names no file"}),
    [](const auto& info) { return info.param.title; });

// One look-up for the whole batch, in the operands' order, with a final
// slash as a folder-only query; none where no local path is left.
TEST(ArgumentIntake, LooksUpEveryLocalNameAtOnce)
{
    FakeResolver desktop;
    MemoryDisk disk(photos);
    const ArgumentIntake intake(desktop, disk, "camera-pc", F);
    intake.take({"IMG_2.JPG", "ftp://h/a.jpg", "trip/", "file://" + F + "/IMG_1.JPG", "file://nas/x"});
    EXPECT_EQ(disk.calls, 1);
    EXPECT_EQ(disk.asked, (Strings{F + "/IMG_2.JPG", F + "/trip/", F + "/IMG_1.JPG"}));
    intake.take({"ftp://h/a.jpg", "", "file://nas/x"});
    EXPECT_EQ(disk.calls, 1);
}

TEST(ArgumentIntake, ReportIsCutAfterTwentyLines)
{
    FakeResolver desktop;
    MemoryDisk disk(photos);
    const ArgumentIntake intake(desktop, disk, "camera-pc", F);
    Strings operands{"IMG_1.JPG"};
    std::string expected = "21 of 22 arguments could not be listed:\n";
    for (int i = 1; i <= 21; ++i) {
        operands.push_back("gone_" + std::to_string(i));
        if (i <= 20)
            expected += "gone_" + std::to_string(i) + ": No such file or directory\n";
    }
    expected += "... and 1 more.";
    EXPECT_EQ(intake.take(operands).report(quillmark::reportLineLimit, ArgumentIntake::wording), expected);
}

}  // namespace
