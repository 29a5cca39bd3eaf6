#include "core/uri_list.h"

#include "tests/core/child_process.h"

#include <gtest/gtest.h>

#include <climits>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

using quillmark::parseUriList;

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
        UriCase{"StrayPercentKept", "file:///p/100%.jpg\r\nfile:///p/%zz%4\r\n", {"/p/100%.jpg", "/p/%zz%4"}},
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

}  // namespace
