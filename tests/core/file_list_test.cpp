#include "core/file_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

using quillmark::FileList;
using quillmark::ListIndexError;
using quillmark::PathStyle;
using quillmark::splitPath;

namespace {

struct SplitCase {
    std::string_view path;
    PathStyle style;
    const char* folder;
    const char* name;
};

class SplitPathTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitPathTest, CutsAtTheLastSeparatorOfItsStyle)
{
    const auto& c = GetParam();
    const auto split = splitPath(c.path, c.style);
    EXPECT_EQ(split.folder, c.folder);
    EXPECT_EQ(split.name, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitPathTest,
    testing::Values(
        SplitCase{"/home/ann/x.jpg", PathStyle::Posix, "/home/ann/", "x.jpg"},
        SplitCase{"/home/ann/IMG 12:30.jpg", PathStyle::Posix, "/home/ann/", "IMG 12:30.jpg"},
        SplitCase{"/home/ann/a\\b.jpg", PathStyle::Posix, "/home/ann/", "a\\b.jpg"},
        SplitCase{"/", PathStyle::Posix, "/", ""},
        SplitCase{"x.jpg", PathStyle::Posix, "", "x.jpg"},
        SplitCase{"/p/\xff\xfe.jpg", PathStyle::Posix, "/p/", "\xff\xfe.jpg"},
        SplitCase{"C:\\a\\x.jpg", PathStyle::Windows, "C:\\a\\", "x.jpg"},
        SplitCase{"C:x.jpg", PathStyle::Windows, "C:", "x.jpg"},
        SplitCase{"C:\\", PathStyle::Windows, "C:\\", ""},
        SplitCase{"C:\\a/b.jpg", PathStyle::Windows, "C:\\", "a/b.jpg"},
        SplitCase{"x.jpg", PathStyle::Windows, "", "x.jpg"},
        // 0x95 0x5C is one Shift-JIS character whose trail byte is '\\'.
        SplitCase{"C:\\\x95\\.jpg", PathStyle::WindowsShiftJis, "C:\\", "\x95\\.jpg"},
        SplitCase{"C:\\\x95\\\\x.jpg", PathStyle::WindowsShiftJis, "C:\\\x95\\\\", "x.jpg"},
        // On a single-byte page the same byte is a letter and the '\\' cuts.
        SplitCase{"C:\\\x95\\.jpg", PathStyle::Windows, "C:\\\x95\\", ".jpg"},
        // 0x81, the first lead byte: 0x81 0x5C is the full-width backslash.
        SplitCase{"C:\\\x81\\.jpg", PathStyle::WindowsShiftJis, "C:\\", "\x81\\.jpg"},
        // 0xFC, the last lead byte.
        SplitCase{"C:\\\xfc\\.jpg", PathStyle::WindowsShiftJis, "C:\\", "\xfc\\.jpg"},
        // A lone lead byte at the end is not a character start for anything.
        SplitCase{"C:\\a\x95", PathStyle::WindowsShiftJis, "C:\\", "a\x95"},
        // A view into a longer text ends where it ends, even when the byte
        // after it is a separator.
        SplitCase{std::string_view("C:\\a\\x.jpg\\", 10), PathStyle::WindowsShiftJis, "C:\\a\\", "x.jpg"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

std::vector<std::string> names(const FileList& list)
{
    std::vector<std::string> result;
    for (int i = 0; i < list.count(); ++i)
        result.push_back(list.entry(i));
    return result;
}

std::vector<int> marks(const FileList& list)
{
    std::vector<int> result;
    for (int i = 0; i < list.count(); ++i)
        if (list.isSelected(i))
            result.push_back(i);
    return result;
}

// A list of the given names from one folder, with marks on `selected`.
FileList makeList(const std::vector<std::string>& entries, const std::vector<int>& selected)
{
    FileList list;
    std::vector<std::string> paths;
    for (const auto& e : entries)
        paths.push_back("/d/" + e);
    list.addDropped(paths);
    for (int i : selected)
        list.setSelected(i, true);
    return list;
}

TEST(FileListDrop, AppendsNamesAndTakesTheFolderOfTheLastPath)
{
    FileList list(PathStyle::Windows);
    list.addDropped({"C:\\a\\x.jpg", "C:\\a\\y.jpg"});
    EXPECT_EQ(names(list), (std::vector<std::string>{"x.jpg", "y.jpg"}));
    EXPECT_EQ(list.curDir(), "C:\\a\\");
    EXPECT_EQ(list.count(), 2);

    list.setSelected(1, true);
    list.addDropped({"D:\\b\\z.jpg"});
    EXPECT_EQ(names(list), (std::vector<std::string>{"x.jpg", "y.jpg", "z.jpg"}));
    EXPECT_EQ(marks(list), std::vector<int>{1});
    EXPECT_EQ(list.curDir(), "D:\\b\\");
    EXPECT_EQ(list.fullPath(0), "D:\\b\\x.jpg");
}

TEST(FileListDrop, ListsFoldersRootsAndRepeatsAsTheyCome)
{
    FileList list(PathStyle::Windows);
    list.addDropped({"C:\\a\\trip", "C:\\a\\trip"});
    list.addDropped({"C:\\"});
    EXPECT_EQ(names(list), (std::vector<std::string>{"trip", "trip", ""}));
    EXPECT_EQ(list.curDir(), "C:\\");
    EXPECT_TRUE(marks(list).empty());
}

TEST(FileListDrop, PosixFolderIsWhereTheNamesResolve)
{
    FileList list;
    list.addDropped({"/photos/a/IMG 12:30.jpg", "/photos/b/\xe9t\xe9.jpg"});
    EXPECT_EQ(list.curDir(), "/photos/b/");
    EXPECT_EQ(list.fullPath(0), "/photos/b/IMG 12:30.jpg");
    EXPECT_EQ(list.fullPath(1), "/photos/b/\xe9t\xe9.jpg");
}

TEST(FileListDrop, EmptyDropChangesNothing)
{
    FileList list = makeList({"a"}, {});
    list.addDropped({});
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.curDir(), "/d/");
}

struct MoveCase {
    const char* title;
    std::vector<int> before;
    bool up;
    std::vector<std::string> entries;
    std::vector<int> after;
};

class FileListMoveTest : public testing::TestWithParam<MoveCase> {};

TEST_P(FileListMoveTest, MovesSelectedEntriesAsABlock)
{
    const auto& c = GetParam();
    FileList list = makeList({"A", "B", "C", "D", "E"}, c.before);
    c.up ? list.upSelected() : list.downSelected();
    EXPECT_EQ(names(list), c.entries);
    EXPECT_EQ(marks(list), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileListMoveTest,
    testing::Values(
        MoveCase{"UpBlock", {1, 2}, true, {"B", "C", "A", "D", "E"}, {0, 1}},
        MoveCase{"UpApart", {1, 3}, true, {"B", "A", "D", "C", "E"}, {0, 2}},
        MoveCase{"UpBlockedByFirst", {0, 2}, true, {"A", "B", "C", "D", "E"}, {0, 2}},
        MoveCase{"DownBlock", {2, 3}, false, {"A", "B", "E", "C", "D"}, {3, 4}},
        MoveCase{"DownApart", {0, 2}, false, {"B", "A", "D", "C", "E"}, {1, 3}},
        MoveCase{"DownBlockedByLast", {1, 4}, false, {"A", "B", "C", "D", "E"}, {1, 4}},
        MoveCase{"UpNoneSelected", {}, true, {"A", "B", "C", "D", "E"}, {}}),
    [](const auto& info) { return info.param.title; });

TEST(FileListMove, SecondUpIsBlockedOnceTheBlockReachesTheTop)
{
    FileList list = makeList({"A", "B", "C", "D", "E"}, {1, 2});
    list.upSelected();
    list.upSelected();
    EXPECT_EQ(names(list), (std::vector<std::string>{"B", "C", "A", "D", "E"}));
}

TEST(FileListMove, SingleMoveSetsTheMarksWhateverTheyWereAndKeepsTheCaret)
{
    FileList list = makeList({"A", "B", "C"}, {0});
    list.setCaret(2);
    list.mvUp(2);
    EXPECT_EQ(names(list), (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(marks(list), (std::vector<int>{0, 1}));
    EXPECT_EQ(list.caret(), 2);
    list.mvDown(0);
    EXPECT_EQ(names(list), (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_EQ(marks(list), std::vector<int>{1});
}

struct RemoveCase {
    const char* title;
    std::vector<int> selected;
    int caretBefore;
    std::vector<std::string> entries;
    int caretAfter;
};

class FileListRemoveTest : public testing::TestWithParam<RemoveCase> {};

TEST_P(FileListRemoveTest, RemovesEverySelectedEntry)
{
    const auto& c = GetParam();
    FileList list = makeList({"A", "B", "C", "D"}, c.selected);
    list.setCaret(c.caretBefore);
    list.rmSelected();
    EXPECT_EQ(names(list), c.entries);
    EXPECT_TRUE(marks(list).empty());
    EXPECT_EQ(list.caret(), c.caretAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileListRemoveTest,
    testing::Values(
        RemoveCase{"AdjacentAndLast", {0, 1, 3}, 3, {"C"}, 0},
        RemoveCase{"None", {}, 2, {"A", "B", "C", "D"}, 2},
        RemoveCase{"All", {0, 1, 2, 3}, 1, {}, -1},
        RemoveCase{"CaretFollowsItsEntry", {0, 1}, 3, {"C", "D"}, 1},
        RemoveCase{"CaretTakesTheNextEntry", {1, 2}, 1, {"A", "D"}, 1},
        RemoveCase{"CaretOnRemovedTail", {2, 3}, 3, {"A", "B"}, 1},
        RemoveCase{"NoCaret", {1}, -1, {"A", "C", "D"}, -1}),
    [](const auto& info) { return info.param.title; });

TEST(FileListEmpty, OperationsLeaveItEmptyAndTheCaretIsNone)
{
    FileList list;
    list.upSelected();
    list.downSelected();
    list.rmSelected();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.caret(), -1);
    EXPECT_EQ(list.curDir(), "");
}

TEST(FileListIndex, EveryAccessOutsideTheListThrowsWithTheIndex)
{
    FileList list = makeList({"A", "B"}, {});
    const std::vector<std::pair<int, std::function<void()>>> accesses = {
        {-1, [&] { (void)list.isSelected(list.caret()); }},
        {2, [&] { (void)list.entry(2); }},
        {-1, [&] { list.setSelected(-1, true); }},
        {5, [&] { list.setEntry(5, "x"); }},
        {2, [&] { (void)list.fullPath(2); }},
        {2, [&] { list.setCaret(2); }},
        {-1, [&] { list.mvUp(0); }},
        {2, [&] { list.mvDown(1); }},
    };
    for (const auto& [index, access] : accesses) {
        try {
            access();
            ADD_FAILURE() << "no error for index " << index;
        } catch (const ListIndexError& e) {
            EXPECT_EQ(e.index(), index);
            EXPECT_EQ(std::string(e.what()),
                      "Indice de liste hors limites (" + std::to_string(index) + ")");
        }
    }
    EXPECT_EQ(names(list), (std::vector<std::string>{"A", "B"}));
}

TEST(FileListEntry, SetEntryClearsTheMarkAndKeepsTheCaret)
{
    FileList list = makeList({"A", "B"}, {0, 1});
    list.setCaret(0);
    list.setEntry(0, "Z");
    EXPECT_EQ(names(list), (std::vector<std::string>{"Z", "B"}));
    EXPECT_EQ(marks(list), std::vector<int>{1});
    EXPECT_EQ(list.caret(), 0);
}

}  // namespace
