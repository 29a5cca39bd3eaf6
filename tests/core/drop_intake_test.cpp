// What a drop comes to before it reaches the list: file URLs of this machine
// as they are, other URLs through the desktop (here a fake of it), in the
// drop's order, and the report of what was left out.

#include "core/drop_intake.h"

#include "core/file_list.h"
#include "tests/core/fake_resolver.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using quillmark::DropIntake;
using Strings = std::vector<std::string>;
using Known = std::map<std::string, std::string>;

namespace {

const std::string kMount = "/run/user/1000/kio-fuse-AbCdEf";
const std::string ftp = kMount + "/ftp/127.0.0.1:2121/";

struct DropCase {
    const char* title;
    std::string uriList;
    Known known;     // URL as asked -> path the desktop gives
    Strings asked;   // what the desktop was asked, in order
    Strings paths;   // what is listed, in order
    std::string curDir;
    std::string report;
};

class DropIntakeTest : public testing::TestWithParam<DropCase> {};

TEST_P(DropIntakeTest, TakesWhatTheDesktopMakesLocal)
{
    const DropCase& c = GetParam();
    FakeResolver desktop(c.known);
    const DropIntake intake(desktop, "camera-pc");
    const auto outcome = intake.take(c.uriList);
    EXPECT_EQ(desktop.asked, c.asked);
    EXPECT_EQ(outcome.paths, c.paths);
    EXPECT_EQ(outcome.report(), c.report);
    EXPECT_EQ(outcome.paths.size() + outcome.leftOut.size(), std::size_t(outcome.total));

    quillmark::FileList list;
    if (!outcome.paths.empty())
        list.addDropped(outcome.paths);
    EXPECT_EQ(list.curDir(), c.curDir);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DropIntakeTest,
    testing::Values(
        DropCase{"FileUrlsOfThisMachine",
                 "file:///p/b.jpg\r\nfile://localhost/p/a.jpg\r\nfile://camera-pc/q/c.jpg\r\n", {}, {},
                 {"/p/b.jpg", "/p/a.jpg", "/q/c.jpg"}, "/q/", ""},
        DropCase{"FtpPhotosAsDolphinWritesThem",
                 "ftp://127.0.0.1:2121/IMG_0001.jpg\r\nftp://127.0.0.1:2121/IMG_0002.jpg\r\n",
                 {{"ftp://127.0.0.1:2121/IMG_0001.jpg", ftp + "IMG_0001.jpg"},
                  {"ftp://127.0.0.1:2121/IMG_0002.jpg", ftp + "IMG_0002.jpg"}},
                 {"ftp://127.0.0.1:2121/IMG_0001.jpg", "ftp://127.0.0.1:2121/IMG_0002.jpg"},
                 {ftp + "IMG_0001.jpg", ftp + "IMG_0002.jpg"}, ftp, ""},
        // The desktop decodes the escapes; the path is its answer, not ours.
        DropCase{"PercentEncodedName", "ftp://127.0.0.1:2121/photo%20with%20space%20%C3%A9.jpg\r\n",
                 {{"ftp://127.0.0.1:2121/photo%20with%20space%20%C3%A9.jpg", ftp + "photo with space \xc3\xa9.jpg"}},
                 {"ftp://127.0.0.1:2121/photo%20with%20space%20%C3%A9.jpg"}, {ftp + "photo with space \xc3\xa9.jpg"},
                 ftp, ""},
        DropCase{"APathThatIsNotUtf8StaysBytes", "ftp://h/%E9t%E9.jpg\r\n",
                 {{"ftp://h/%E9t%E9.jpg", "/k/ftp/h/\xe9t\xe9.jpg"}}, {"ftp://h/%E9t%E9.jpg"},
                 {"/k/ftp/h/\xe9t\xe9.jpg"}, "/k/ftp/h/", ""},
        DropCase{"RawBytesHashAndQueryGoEscaped", "ftp://h/\xe9t\xe9 #1?.jpg \r\n",
                 {{"ftp://h/%E9t%E9%20%231%3F.jpg%20", "/k/a"}}, {"ftp://h/%E9t%E9%20%231%3F.jpg%20"}, {"/k/a"},
                 "/k/", ""},
        DropCase{"DelGoesEscaped", "ftp://h/a\x7f~.jpg\r\n", {{"ftp://h/a%7F~.jpg", "/k/a"}}, {"ftp://h/a%7F~.jpg"},
                 {"/k/a"}, "/k/", ""},
        DropCase{"RemoteUrlThatFails", "ftp://127.0.0.1:2121/missing.jpg\r\n", {},
                 {"ftp://127.0.0.1:2121/missing.jpg"}, {}, "",
                 "Nothing in the drop could be listed:\nftp://127.0.0.1:2121/missing.jpg: the desktop "
                 "could not make it local (No such file or directory)"},
        DropCase{"MixedDropKeepsItsOrderTheFolderIsTheLastPaths",
                 "sftp://alice@nas/trip/a.jpg\r\nfile:///p/b.jpg\r\nftp://h/gone.jpg\r\n"
                 "smb://nas/share/c.jpg\r\nfile://nas/p/d.jpg\r\n",
                 {{"sftp://alice@nas/trip/a.jpg", "/k/sftp/alice@nas/trip/a.jpg"},
                  {"smb://nas/share/c.jpg", "/k/smb/nas/share/c.jpg"}},
                 {"sftp://alice@nas/trip/a.jpg", "ftp://h/gone.jpg", "smb://nas/share/c.jpg"},
                 {"/k/sftp/alice@nas/trip/a.jpg", "/p/b.jpg", "/k/smb/nas/share/c.jpg"}, "/k/smb/nas/share/",
                 "2 of 5 dropped items could not be listed:\n"
                 "ftp://h/gone.jpg: the desktop could not make it local (No such file or directory)\n"
                 "file://nas/p/d.jpg: a remote host in a file:// URL"},
        DropCase{"ALocalFileLastSetsTheFolder", "ftp://h/a.jpg\r\nfile:///p/b.jpg\r\n",
                 {{"ftp://h/a.jpg", "/k/ftp/h/a.jpg"}}, {"ftp://h/a.jpg"}, {"/k/ftp/h/a.jpg", "/p/b.jpg"}, "/p/", ""},
        DropCase{"APasswordIsNeitherPassedOnNorShown",
                 "ftp://alice:secret@127.0.0.1:2122/trip/IMG_B.jpg\r\nfile://bob:pw@nas/x.jpg\r\n", {},
                 {"ftp://alice@127.0.0.1:2122/trip/IMG_B.jpg"}, {}, "",
                 "Nothing in the drop could be listed:\nftp://alice@127.0.0.1:2122/trip/IMG_B.jpg: the "
                 "desktop could not make it local (No such file or directory)\n"
                 "file://bob@nas/x.jpg: a remote host in a file:// URL"},
        DropCase{"NothingToTakeForEachReason",
                 "https://example.org/a.jpg\r\nfile://nas/photos/a.jpg\r\nIMG_0001.jpg\r\n"
                 "file:///p/a%00b\r\nfile:relative\r\n",
                 {}, {"https://example.org/a.jpg"}, {}, "",
                 "Nothing in the drop could be listed:\n"
                 "https://example.org/a.jpg: the desktop could not make it local (No such file or directory)\n"
                 "file://nas/photos/a.jpg: a remote host in a file:// URL\n"
                 "IMG_0001.jpg: not a local file\n"
                 "file:///p/a%00b: not a local file\n"
                 "file:relative: not a local file"},
        DropCase{"AnAnswerThatIsNoAbsolutePathIsNotTaken", "ftp://h/a.jpg\r\nftp://h/b.jpg\r\n",
                 {{"ftp://h/a.jpg", "k/a.jpg"}, {"ftp://h/b.jpg", ""}}, {"ftp://h/a.jpg", "ftp://h/b.jpg"}, {}, "",
                 "Nothing in the drop could be listed:\n"
                 "ftp://h/a.jpg: the desktop could not make it local (no local path)\n"
                 "ftp://h/b.jpg: the desktop could not make it local (no local path)"}),
    [](const auto& info) { return info.param.title; });

// One round for the whole drop, so that a slow desktop costs one wait; none
// for a drop of local files.
TEST(DropIntake, AsksTheDesktopOnceAndOnlyForOtherUrls)
{
    FakeResolver desktop;
    const DropIntake intake(desktop, "camera-pc");
    intake.take("file:///p/a\r\nfile://nas/b\r\n# c\r\n");
    EXPECT_EQ(desktop.calls, 0);
    intake.take("ftp://h/a\r\nfile:///p/b\r\nsftp://h/c\r\n");
    EXPECT_EQ(desktop.calls, 1);
    EXPECT_EQ(desktop.asked, (Strings{"ftp://h/a", "sftp://h/c"}));
}

TEST(DropIntake, LongReportIsShortened)
{
    FakeResolver desktop;
    const DropIntake intake(desktop, "camera-pc");
    std::string list = "file:///p/kept.jpg\r\n";
    for (int i = 0; i < 25; ++i)
        list += "file://nas/" + std::to_string(i) + "\r\n";
    const std::string report = intake.take(list).report();
    Strings lines;
    for (std::size_t start = 0;;) {
        const auto end = report.find('\n', start);
        lines.push_back(report.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines.front(), "25 of 26 dropped items could not be listed:");
    EXPECT_EQ(lines[20], "file://nas/19: a remote host in a file:// URL");
    EXPECT_EQ(lines.back(), "... and 5 more.");
}

}  // namespace
