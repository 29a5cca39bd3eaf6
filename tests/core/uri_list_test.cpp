#include "core/uri_list.h"

#include "tests/support/child_process.h"
#include "tests/support/fenced_bytes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <sched.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using quillmark::parseUriList;
using quillmark::UriListItem;
using Kind = quillmark::UriListItem::Kind;

namespace {

struct UriCase {
    const char* title;
    std::string raw;
    std::vector<std::string> paths;
};

class UriListTest : public testing::TestWithParam<UriCase> {};

TEST_P(UriListTest, GivesTheLocalPathsAsBytesInOrder)
{
    EXPECT_EQ(parseUriList(GetParam().raw, "camera-pc"), GetParam().paths);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UriListTest,
    testing::Values(
        UriCase{"TwoFilesCrLf", "file:///p/b.jpg\r\nfile:///p/a.jpg\r\n", {"/p/b.jpg", "/p/a.jpg"}},
        UriCase{"BareLfAndNoFinalNewline", "file:///p/a\nfile:///p/b", {"/p/a", "/p/b"}},
        UriCase{"CommentsAndBlankLines", "# from pcmanfm\r\n\r\nfile:///p/a\r\n", {"/p/a"}},
        UriCase{"LocalHosts", "file://localhost/p/a\r\nfile://LocalHost/p/b\r\nfile://camera-pc/p/c\r\nfile://CAMERA-PC/p/d\r\n",
                {"/p/a", "/p/b", "/p/c", "/p/d"}},
        UriCase{"OtherHostsSkipped", "file://nas/photos/a.jpg\r\nfile://camera-pc.lan/p/b\r\nfile://camera/p/c\r\nfile:///p/d\r\n",
                {"/p/d"}},
        UriCase{"SingleSlashForm", "file:/p/a\r\n", {"/p/a"}},
        UriCase{"SchemeCaseIgnored", "FILE:///p/a\r\n", {"/p/a"}},
        UriCase{"OtherSchemesSkipped", "http://x/a.jpg\r\nsmb://s/b\r\nfile:///p/c\r\n", {"/p/c"}},
        UriCase{"NoLocalPath", "file://host-only\r\nfile:relative\r\n", {}},
        UriCase{"Empty", "", {}},
        UriCase{"EscapedSpecials", "file:///p/a%20%26%20b%23%25.jpg\r\n", {"/p/a & b#%.jpg"}},
        UriCase{"UnescapedHashAndQueryKept", "file:///p/a#1?.jpg\r\n", {"/p/a#1?.jpg"}},
        UriCase{"NotUtf8", "file:///p/%FF%E9t%E9.jpg\r\n", {"/p/\xff\xe9t\xe9.jpg"}},
        UriCase{"Utf8Escaped", "file:///p/%C3%A9t%C3%A9.jpg\r\n", {"/p/\xc3\xa9t\xc3\xa9.jpg"}},
        UriCase{"Utf8EscapedInLowerCase", "file:///p/%c3%a9t%c3%a9.jpg\r\n", {"/p/\xc3\xa9t\xc3\xa9.jpg"}},
        UriCase{"LowerCaseEscapesWithAnF", "file:///p/%ef%2f%c3%af.jpg\r\n", {"/p/\xef/\xc3\xaf.jpg"}},
        UriCase{"StrayPercentKept", "file:///p/100%.jpg\r\nfile:///p/%zz%4\r\n", {"/p/100%.jpg", "/p/%zz%4"}},
        UriCase{"PercentWithOneHexDigitKept", "file:///p/%4g%g4.jpg\r\n", {"/p/%4g%g4.jpg"}},
        UriCase{"EscapedNulSkipped", "file:///p/a%00b\r\nfile:///p/c\r\n", {"/p/c"}},
        UriCase{"FolderAndRoot", "file:///p/trip/\r\nfile:///\r\n", {"/p/trip/", "/"}}),
    [](const auto& info) { return info.param.title; });

TEST(UriList, ThisMachinesHostNameIsLocal)
{
    const std::string host = quillmark::thisHostName();
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(parseUriList("file://" + host + "/p/a\r\nfile://nas/p/b\r\n"), std::vector<std::string>{"/p/a"});
}

// Linux allows host names of up to 64 bytes. The name is set in a UTS
// namespace of a child's own, so the machine keeps its name.
TEST(UriList, AHostNameOfTheLongestLengthIsThisMachine)
{
    const std::string longest(HOST_NAME_MAX, 'h');
    enum { named = 0, noNamespace = 2, otherName = 3, refused = 4 };
    const ChildOutcome outcome = runInChild([&] {
        // As root a UTS namespace alone; otherwise inside a user namespace
        // of the child's own, whose capabilities it holds until it execs.
        if (::unshare(CLONE_NEWUTS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWUTS) != 0)
            return int(noNamespace);
        if (::sethostname(longest.data(), longest.size()) != 0)
            return int(noNamespace);
        if (quillmark::thisHostName() != longest)
            return int(otherName);
        return parseUriList("file://" + longest + "/p/a\r\n") == std::vector<std::string>{"/p/a"} ? int(named)
                                                                                              : int(refused);
    });
    ASSERT_TRUE(outcome.exited) << outcome.describe();
    ASSERT_NE(outcome.status, noNamespace) << "this test needs root or user namespaces to set a host name";
    EXPECT_NE(outcome.status, otherName) << "thisHostName() did not give the 64-byte name";
    EXPECT_EQ(outcome.status, named);
}

TEST(UriList, LongPathsAreTakenWhole)
{
    const std::string longName(4000, 'n');
    EXPECT_EQ(parseUriList("file:///p/" + longName + "\r\n"),
              std::vector<std::string>{"/p/" + longName});
}

// A line that ends where the dropped bytes end, with nothing after it to
// stop a scan that runs one byte too far: the bytes sit in a buffer of
// their exact size, so that the address sanitizer sees such a read.
TEST(UriList, ALineOfSchemeLettersAtTheVeryEndIsReadUpToItsLastByte)
{
    for (const std::string text : {"abc", "x-a.b+c", "z"}) {
        const auto bytes = std::make_unique<char[]>(text.size());
        std::memcpy(bytes.get(), text.data(), text.size());
        const std::string_view line(bytes.get(), text.size());
        const auto items = quillmark::readUriList(line, "camera-pc");
        ASSERT_EQ(items.size(), 1u) << text;
        EXPECT_EQ(items[0].kind, Kind::noFile) << text;
        EXPECT_EQ(quillmark::withoutPassword(line), text);
    }
}

// What each line names decides what the window does with it: a path is
// listed, another scheme is handed to the desktop, the rest is reported.
struct ItemCase {
    const char* title;
    std::string raw;
    std::vector<Kind> kinds;
    std::vector<std::string> urls;
    std::vector<std::string> paths;  // of the local ones, in order
};

class UriListItemTest : public testing::TestWithParam<ItemCase> {};

TEST_P(UriListItemTest, TellsEachLineByWhatItNames)
{
    const auto items = quillmark::readUriList(GetParam().raw, "camera-pc");
    std::vector<Kind> kinds;
    std::vector<std::string> urls;
    std::vector<std::string> paths;
    for (const auto& item : items) {
        kinds.push_back(item.kind);
        urls.push_back(item.url);
        if (item.kind == Kind::localPath)
            paths.push_back(item.path);
        else
            EXPECT_EQ(item.path, "") << item.url;
    }
    EXPECT_EQ(kinds, GetParam().kinds);
    EXPECT_EQ(urls, GetParam().urls);
    EXPECT_EQ(paths, GetParam().paths);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UriListItemTest,
    testing::Values(
        ItemCase{"AsDolphinWritesAnFtpFolder",
                 "ftp://127.0.0.1:2121/IMG_0001.jpg\r\nftp://127.0.0.1:2121/photo%20with%20space%20%C3%A9.jpg\r\n",
                 {Kind::otherUrl, Kind::otherUrl},
                 {"ftp://127.0.0.1:2121/IMG_0001.jpg", "ftp://127.0.0.1:2121/photo%20with%20space%20%C3%A9.jpg"},
                 {}},
        ItemCase{"MixedInOrder",
                 "# comment\r\nsftp://alice@nas/p/a.jpg\r\nfile:///p/b.jpg\r\nfile://nas/p/c.jpg\r\nsmb://nas/share/d.jpg\n",
                 {Kind::otherUrl, Kind::localPath, Kind::fileOfOtherHost, Kind::otherUrl},
                 {"sftp://alice@nas/p/a.jpg", "file:///p/b.jpg", "file://nas/p/c.jpg", "smb://nas/share/d.jpg"},
                 {"/p/b.jpg"}},
        ItemCase{"LocalHostsAreLocal", "file://localhost/p/a\r\nfile://CAMERA-PC/p/b\r\n",
                 {Kind::localPath, Kind::localPath}, {"file://localhost/p/a", "file://CAMERA-PC/p/b"},
                 {"/p/a", "/p/b"}},
        ItemCase{"HostOnlyIsAnotherHost", "file://nas\r\n", {Kind::fileOfOtherHost}, {"file://nas"}, {}},
        ItemCase{"NoUsableFile", "file:relative\r\nfile:///p/a%00b\r\nfile://\r\n",
                 {Kind::noFile, Kind::noFile, Kind::noFile}, {"file:relative", "file:///p/a%00b", "file://"}, {}},
        ItemCase{"NoScheme", "/p/a.jpg\r\nIMG 1.jpg\r\n1ftp://x/y\r\n:x\r\n",
                 {Kind::noFile, Kind::noFile, Kind::noFile, Kind::noFile},
                 {"/p/a.jpg", "IMG 1.jpg", "1ftp://x/y", ":x"}, {}},
        ItemCase{"SchemesWithSigns", "svn+ssh://h/r\r\nx-a.b:y\r\n", {Kind::otherUrl, Kind::otherUrl},
                 {"svn+ssh://h/r", "x-a.b:y"}, {}},
        ItemCase{"OneLetterScheme", "x:y\r\nz:\r\n", {Kind::otherUrl, Kind::otherUrl}, {"x:y", "z:"}, {}},
        ItemCase{"RawBytesKept", "ftp://h/\xe9t\xe9 1.jpg \r\n", {Kind::otherUrl}, {"ftp://h/\xe9t\xe9 1.jpg "}, {}},
        ItemCase{"OnlyComments", "# a\r\n\r\n", {}, {}, {}}),
    [](const auto& info) { return info.param.title; });

// Whether a drag is let in: any line that is neither empty nor a comment,
// whatever it names, and nothing read after it.
struct HasItemCase {
    const char* title;
    std::string raw;
    bool hasItem;
};

class UriListHasItemTest : public testing::TestWithParam<HasItemCase> {};

TEST_P(UriListHasItemTest, IsTrueAtTheFirstLineThatIsAnItem)
{
    EXPECT_EQ(quillmark::uriListHasItem(GetParam().raw), GetParam().hasItem);
    EXPECT_EQ(quillmark::uriListHasItem(GetParam().raw), !quillmark::readUriList(GetParam().raw, {}).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UriListHasItemTest,
    testing::Values(HasItemCase{"Empty", "", false},
                    HasItemCase{"CommentsBlankLinesAndNuls", std::string("# a\r\n\r\n\n\0\r\n\r\0\n", 14), false},
                    HasItemCase{"ALocalFile", "file:///p/a.jpg\r\n", true},
                    HasItemCase{"AfterAComment", "# a\r\nsmb://nas/b.jpg", true},
                    HasItemCase{"AnotherMachinesFile", "file://nas/a.jpg\r\n", true},
                    HasItemCase{"NoSchemeAtAll", "\r\nIMG 1.jpg\r\n", true},
                    HasItemCase{"OneByteWithoutLineEnd", "x", true}),
    [](const auto& info) { return info.param.title; });

// Lines that are no items, as many as a big drop has files.
std::string linesWithoutItems(int count)
{
    std::string raw;
    for (int i = 0; i < count; ++i)
        raw += i % 3 == 0 ? std::string("# from the file manager\r\n") : i % 3 == 1 ? std::string("\r\n") : std::string("\0\n", 2);
    return raw;
}

const std::string oneFile = "file:///home/ann/Pictures/IMG_0001.JPG\r\n";
constexpr int manyLines = 100000;

TEST(UriListHasItem, DecidesAtTheFirstItemOfAHundredThousandLinesAndReadsNoFurther)
{
    std::string raw = oneFile;
    for (int i = 1; i < manyLines; ++i)
        raw += i % 2 ? oneFile : "# a comment\r\n";
    const FencedBytes list(raw, oneFile.size());
    EXPECT_TRUE(quillmark::uriListHasItem(list.view()));
}

TEST(UriListHasItem, FindsTheOneItemAfterAHundredThousandLinesWithout)
{
    const std::string raw = linesWithoutItems(manyLines - 1) + "file:///p/last.jpg";
    EXPECT_TRUE(quillmark::uriListHasItem(raw));
    EXPECT_EQ(quillmark::readUriList(raw, {}).size(), 1u);
}

TEST(UriListHasItem, IsFalseForAHundredThousandLinesWithoutAnItem)
{
    EXPECT_FALSE(quillmark::uriListHasItem(linesWithoutItems(manyLines)));
}

struct PasswordCase {
    const char* title;
    std::string url;
    std::string shown;
};

class WithoutPasswordTest : public testing::TestWithParam<PasswordCase> {};

TEST_P(WithoutPasswordTest, KeepsTheUserAndDropsThePassword)
{
    EXPECT_EQ(quillmark::withoutPassword(GetParam().url), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WithoutPasswordTest,
    testing::Values(
        PasswordCase{"UserAndPassword", "ftp://alice:secret@127.0.0.1:2122/trip/IMG_B.jpg",
                     "ftp://alice@127.0.0.1:2122/trip/IMG_B.jpg"},
        PasswordCase{"UserOnly", "ftp://alice@127.0.0.1:2122/trip/IMG_B.jpg",
                     "ftp://alice@127.0.0.1:2122/trip/IMG_B.jpg"},
        PasswordCase{"EmptyPassword", "sftp://bob:@nas/a", "sftp://bob@nas/a"},
        PasswordCase{"AtSignInThePassword", "smb://bob:p@ss@nas/share/a", "smb://bob@nas/share/a"},
        PasswordCase{"AtSignInThePathOnly", "ftp://nas/a@b:c.jpg", "ftp://nas/a@b:c.jpg"},
        PasswordCase{"PortOnly", "ftp://127.0.0.1:2121/a.jpg", "ftp://127.0.0.1:2121/a.jpg"},
        PasswordCase{"NoPathAfterTheHost", "ftp://u:p@h", "ftp://u@h"},
        PasswordCase{"FileOfOtherHost", "file://u:p@nas/a", "file://u@nas/a"},
        PasswordCase{"NoAuthority", "mailto:a@b", "mailto:a@b"},
        PasswordCase{"NoAuthorityShorterThanItsSlashes", "mailto:x", "mailto:x"},
        PasswordCase{"SchemeAlone", "a:", "a:"},
        PasswordCase{"SlashesAlone", "ftp://", "ftp://"},
        PasswordCase{"EmptyUser", "ftp://:secret@h/", "ftp://@h/"},
        PasswordCase{"NotAUrl", "a:b@c", "a:b@c"}),
    [](const auto& info) { return info.param.title; });

}  // namespace
