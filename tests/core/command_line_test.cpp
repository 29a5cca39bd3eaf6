#include "core/command_line.h"

#include "core/message_text.h"
#include "core/uri_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using quillmark::CommandLine;
using quillmark::OperandLine;
using Action = CommandLine::Action;
using Strings = std::vector<std::string>;

namespace {

struct LineCase {
    const char* title;
    Strings argv;
    Action action;
    Strings qtArguments;
    Strings operands;
    std::string error;
};

class CommandLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTest, ReadsOptionsQtOptionsAndOperands)
{
    const LineCase& c = GetParam();
    const CommandLine line = quillmark::readCommandLine(c.argv);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.qtArguments, c.qtArguments);
    EXPECT_EQ(line.operands, c.operands);
    EXPECT_EQ(line.error, c.error);
}

const std::string q = "/usr/bin/quillmark";

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    testing::Values(
        LineCase{"NoArguments", {q}, Action::open, {q}, {}, ""},
        LineCase{"NoArgvAtAll", {}, Action::open, {"quillmark"}, {}, ""},
        LineCase{"FilesInOrder", {q, "b.jpg", "/p/a.jpg", "ftp://h/c.jpg"}, Action::open, {q},
                 {"b.jpg", "/p/a.jpg", "ftp://h/c.jpg"}, ""},
        LineCase{"BytesAsTheyCame", {q, "\xe9t\xe9 #1 %41 &\n.jpg"}, Action::open, {q}, {"\xe9t\xe9 #1 %41 &\n.jpg"}, ""},
        LineCase{"LoneDashIsAFile", {q, "-"}, Action::open, {q}, {"-"}, ""},
        LineCase{"AfterDoubleDashEverythingIsAFile",
                 {q, "--", "-reverse", "--help", "-platform", "x", "--", "-"}, Action::open, {q},
                 {"-reverse", "--help", "-platform", "x", "--", "-"}, ""},
        LineCase{"FilesOnBothSidesOfDoubleDash", {q, "a", "--", "b"}, Action::open, {q}, {"a", "b"}, ""},
        LineCase{"Help", {q, "--help", "a.jpg"}, Action::help, {q}, {"a.jpg"}, ""},
        LineCase{"ShortHelp", {q, "-h"}, Action::help, {q}, {}, ""},
        LineCase{"HelpAll", {q, "--help-all"}, Action::helpAll, {q}, {}, ""},
        LineCase{"Version", {q, "--version"}, Action::version, {q}, {}, ""},
        LineCase{"ShortVersion", {q, "-v"}, Action::version, {q}, {}, ""},
        LineCase{"VersionBeforeHelp", {q, "--help", "--version"}, Action::version, {q}, {}, ""},
        LineCase{"HelpAfterDoubleDashIsAFile", {q, "--", "--help"}, Action::open, {q}, {"--help"}, ""},
        LineCase{"UnknownLongOption", {q, "--frobnicate", "a.jpg"}, Action::usageError, {q}, {"a.jpg"},
                 "Unknown option 'frobnicate'."},
        LineCase{"UnknownShortOption", {q, "-x"}, Action::usageError, {q}, {}, "Unknown option 'x'."},
        LineCase{"UnknownOptionBeatsHelp", {q, "--help", "--nope"}, Action::usageError, {q}, {},
                 "Unknown option 'nope'."},
        LineCase{"FirstErrorTold", {q, "--nope", "--neither"}, Action::usageError, {q}, {}, "Unknown option 'nope'."},
        LineCase{"ShortOptionsAreNotCompacted", {q, "-hv"}, Action::usageError, {q}, {}, "Unknown option 'hv'."},
        LineCase{"ShortNamesTakeOneDash", {q, "--h"}, Action::usageError, {q}, {}, "Unknown option 'h'."},
        LineCase{"UnknownOptionShownOnOneLine", {q, "--a\nb"}, Action::usageError, {q}, {}, "Unknown option 'a\\nb'."},
        LineCase{"ValueForHelp", {q, "--help=x"}, Action::usageError, {q}, {}, "Unexpected value after '--help'."},
        LineCase{"QtOptionsWithValues",
                 {q, "-platform", "offscreen", "--style", "Fusion", "-stylesheet=a.qss", "a.jpg"}, Action::open,
                 {q, "-platform", "offscreen", "-style", "Fusion", "-stylesheet", "a.qss"}, {"a.jpg"}, ""},
        LineCase{"QtFlag", {q, "-reverse", "a.jpg"}, Action::open, {q, "-reverse"}, {"a.jpg"}, ""},
        LineCase{"QtFlagTakesNoValue", {q, "-testability", "IMG_1.JPG"}, Action::open, {q, "-testability"},
                 {"IMG_1.JPG"}, ""},
        LineCase{"QtValueMayLookLikeAnOption", {q, "-qwindowtitle", "--", "a"}, Action::open,
                 {q, "-qwindowtitle", "--"}, {"a"}, ""},
        LineCase{"QtOptionWithoutItsValue", {q, "-platform"}, Action::usageError, {q}, {},
                 "Missing value after '-platform'."},
        LineCase{"QtFlagWithAValue", {q, "-reverse=yes"}, Action::usageError, {q}, {},
                 "Unexpected value after '-reverse'."}),
    [](const auto& info) { return info.param.title; });

struct OperandCase {
    const char* title;
    std::string operand;
    std::string workingDir;
    OperandLine::Kind kind;
    std::string uri;
    std::string path;  // what the uri-list line gives back, for a path
    bool folderOnly = false;
};

class OperandTest : public testing::TestWithParam<OperandCase> {};

TEST_P(OperandTest, BecomesOneUriListLineNamingTheSameBytes)
{
    const OperandCase& c = GetParam();
    const OperandLine line = quillmark::readOperand(c.operand, c.workingDir);
    EXPECT_EQ(line.kind, c.kind);
    EXPECT_EQ(line.uri, c.uri);
    EXPECT_EQ(line.path, c.path);
    EXPECT_EQ(line.why.empty(), c.kind != OperandLine::Kind::unusable);
    EXPECT_EQ(line.folderOnly, c.folderOnly);
    if (c.kind == OperandLine::Kind::unusable)
        return;
    const auto items = quillmark::readUriList(line.uri + "\r\n", "camera-pc");
    ASSERT_EQ(items.size(), 1u);
    if (c.kind == OperandLine::Kind::path) {
        EXPECT_EQ(items[0].path, c.path);
    }
}

using Kind = OperandLine::Kind;
const std::string home = "/home/ann/Photos";

INSTANTIATE_TEST_SUITE_P(
    Cases, OperandTest,
    testing::Values(
        OperandCase{"AbsolutePath", "/p/IMG_1.JPG", home, Kind::path, "file:///p/IMG_1.JPG", "/p/IMG_1.JPG"},
        OperandCase{"RelativePath", "IMG_1.JPG", home, Kind::path, "file:///home/ann/Photos/IMG_1.JPG",
                    "/home/ann/Photos/IMG_1.JPG"},
        OperandCase{"DotsAndSlashesTidied", ".//trip/./a.jpg", home, Kind::path,
                    "file:///home/ann/Photos/trip/a.jpg", "/home/ann/Photos/trip/a.jpg"},
        OperandCase{"LeadingDotDotOffTheWorkingFolder", "../../x/a.jpg", home, Kind::path, "file:///home/x/a.jpg",
                    "/home/x/a.jpg"},
        OperandCase{"DotDotAboveTheRoot", "../../../../a", home, Kind::path, "file:///a", "/a"},
        OperandCase{"InnerDotDotStaysForTheKernel", "link/../a.jpg", home, Kind::path,
                    "file:///home/ann/Photos/link/../a.jpg", "/home/ann/Photos/link/../a.jpg"},
        OperandCase{"FolderWithFinalSlash", "trip/", home, Kind::path, "file:///home/ann/Photos/trip",
                    "/home/ann/Photos/trip", true},
        OperandCase{"FolderWithFinalDot", "trip/.", home, Kind::path, "file:///home/ann/Photos/trip",
                    "/home/ann/Photos/trip", true},
        OperandCase{"Root", "/", home, Kind::path, "file:///", "/", true},
        OperandCase{"NotUtf8", "\xe9t\xe9.jpg", "/p", Kind::path, "file:///p/%E9t%E9.jpg", "/p/\xe9t\xe9.jpg"},
        OperandCase{"NewlineSpaceHashPercentAmpersand", "a\nb #1 %41 &?.jpg", "/p", Kind::path,
                    "file:///p/a%0Ab%20%231%20%2541%20%26%3F.jpg", "/p/a\nb #1 %41 &?.jpg"},
        OperandCase{"CarriageReturnAtTheEnd", "a\r", "/p", Kind::path, "file:///p/a%0D", "/p/a\r"},
        OperandCase{"BeginsWithDash", "-reverse", "/p", Kind::path, "file:///p/-reverse", "/p/-reverse"},
        OperandCase{"LooksLikeAComment", "#1.jpg", "/p", Kind::path, "file:///p/%231.jpg", "/p/#1.jpg"},
        OperandCase{"ColonWithoutSlashesIsAName", "IMG:1.jpg", "/p", Kind::path, "file:///p/IMG%3A1.jpg",
                    "/p/IMG:1.jpg"},
        OperandCase{"DotSlashMakesAUrlLookingNameAPath", "./ftp://x", "/p", Kind::path, "file:///p/ftp%3A/x",
                    "/p/ftp:/x"},
        OperandCase{"FileUrlAsItIs", "file:///p/a%20b.jpg", "/p", Kind::url, "file:///p/a%20b.jpg", ""},
        OperandCase{"FileUrlSingleSlash", "FILE:/p/a", "/p", Kind::url, "FILE:/p/a", ""},
        OperandCase{"FileUrlWithANewline", "file:///p/a\nb", "/p", Kind::url, "file:///p/a%0Ab", ""},
        OperandCase{"UrlWithACarriageReturn", "ftp://h/a\rb", "/p", Kind::url, "ftp://h/a%0Db", ""},
        OperandCase{"TwoSlashesBeginAPath", "//photos/a.jpg", "/p", Kind::path, "file:///photos/a.jpg",
                    "/photos/a.jpg"},
        OperandCase{"OtherSchemes", "sftp://alice@nas/trip/a.jpg", "/p", Kind::url, "sftp://alice@nas/trip/a.jpg", ""},
        OperandCase{"RelativeWithoutAWorkingFolder", "a.jpg", "", Kind::unusable, "", ""},
        OperandCase{"AbsoluteWithoutAWorkingFolder", "/p/a.jpg", "", Kind::path, "file:///p/a.jpg", "/p/a.jpg"},
        OperandCase{"Empty", "", home, Kind::unusable, "", ""}),
    [](const auto& info) { return info.param.title; });

TEST(CommandLineTextTest, VersionAndHintAsQtWritesThem)
{
    EXPECT_EQ(quillmark::versionText(), "Quillmark 1.0\n");
    EXPECT_EQ(quillmark::usageHint(), "Try 'quillmark --help' for more information.\n");
    EXPECT_TRUE(quillmark::helpText().starts_with("Usage: quillmark [options] [--] [FILE|URL...]\n"));
    EXPECT_EQ(quillmark::helpText(true).find(quillmark::helpText()), 0u);
    EXPECT_NE(quillmark::helpText(true).find("-reverse"), std::string::npos);
}

// --help-all is made from the table that the command line reads Qt's
// options by.
TEST(CommandLineTextTest, HelpNamesEveryQtOption)
{
    const std::string help = quillmark::helpText(true);
    ASSERT_FALSE(quillmark::qtOptionNames().empty());
    for (const std::string_view name : quillmark::qtOptionNames()) {
        EXPECT_NE(help.find("\n  -" + std::string(name) + " "), std::string::npos) << name;
        const CommandLine line = quillmark::readCommandLine({q, "-" + std::string(name), "x", "a.jpg"});
        EXPECT_EQ(line.action, Action::open) << name;
        EXPECT_EQ(line.qtArguments.at(1), "-" + std::string(name));
    }
}

TEST(CommandLineTextTest, OneLineEscapesControlBytesOnly)
{
    EXPECT_EQ(quillmark::oneLine("a\nb\r\t\x01\x7f \xe9\\"), "a\\nb\\r\\t\\x01\\x7f \xe9\\");
}

}  // namespace
