// PosixFileSystem::lookUpNames: a folder that 16 or more of the names are in
// is listed once, and only the names not seen there are looked up alone. The
// seams count the listings and the look-ups on a disk in memory; the real
// disk shows that a listing is closed again and that a folder that cannot be
// read still answers.

#include "core/file_system.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

using quillmark::FileSystem;
using quillmark::PosixFileSystem;
using Strings = std::vector<std::string>;

namespace {

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Folders and their files in memory. `caseBlind` is a FAT card: it lists its
// names in lower case, and finds a name whatever its case.
class CountingDisk : public PosixFileSystem {
public:
    CountingDisk(std::map<std::string, Strings> folders, bool caseBlind = false)
        : folders_(std::move(folders)), caseBlind_(caseBlind)
    {
    }

    int listings = 0;
    int lookUps = 0;
    std::map<std::string, int> listed;
    std::vector<std::string> unreadable;

protected:
    int listFolder(const char* folder, std::vector<std::string>* names) override
    {
        ++listings;
        ++listed[folder];
        if (std::find(unreadable.begin(), unreadable.end(), folder) != unreadable.end())
            return EACCES;
        const auto found = folders_.find(folder);
        if (found == folders_.end())
            return ENOENT;
        for (const auto& name : found->second)
            names->push_back(caseBlind_ ? lower(name) : name);
        return 0;
    }

    int statName(const char* path, struct stat* st) override
    {
        ++lookUps;
        const std::string wanted = caseBlind_ ? lower(path) : path;
        for (const auto& [folder, names] : folders_)
            for (const auto& name : names)
                if ((caseBlind_ ? lower(folder + name) : folder + name) == wanted) {
                    st->st_mode = S_IFREG;
                    return 0;
                }
        return ENOENT;
    }

    int statFollowed(const char* path, struct stat* st) override { return statName(path, st); }

private:
    std::map<std::string, Strings> folders_;
    bool caseBlind_;
};

Strings namesOf(int count, const std::string& prefix = "IMG_")
{
    Strings names;
    for (int i = 0; i < count; ++i)
        names.push_back(prefix + std::to_string(i) + ".JPG");
    return names;
}

// `names` in `folder`, as queries; the strings live in `paths`.
std::vector<FileSystem::NameQuery> queriesOf(Strings& paths)
{
    std::vector<FileSystem::NameQuery> queries;
    for (const auto& path : paths)
        queries.push_back({path});
    return queries;
}

Strings pathsIn(const std::string& folder, const Strings& names)
{
    Strings paths;
    for (const auto& name : names)
        paths.push_back(folder + name);
    return paths;
}

bool allFound(const std::vector<std::error_code>& answers)
{
    return std::all_of(answers.begin(), answers.end(), [](const auto& e) { return !e; });
}

struct CountCase {
    int names;  // all in one folder, all there
    int listings;
    int lookUps;
};

class NameLookUpCount : public testing::TestWithParam<CountCase> {};

// 16 names of one folder are worth a listing; 15 are looked up alone.
TEST_P(NameLookUpCount, ListsAFolderOfSixteenNamesOrMore)
{
    const CountCase& c = GetParam();
    CountingDisk disk({{"/p/", namesOf(c.names)}});
    Strings paths = pathsIn("/p/", namesOf(c.names));
    EXPECT_TRUE(allFound(disk.lookUpNames(queriesOf(paths))));
    EXPECT_EQ(disk.listings, c.listings);
    EXPECT_EQ(disk.lookUps, c.lookUps);
}

INSTANTIATE_TEST_SUITE_P(Counts, NameLookUpCount,
                         testing::Values(CountCase{1, 0, 1}, CountCase{15, 0, 15}, CountCase{16, 1, 0},
                                         CountCase{200, 1, 0}),
                         [](const auto& info) { return "Names" + std::to_string(info.param.names); });

TEST(NameLookUp, ANameNotListedIsLookedUpAlone)
{
    Strings names = namesOf(20);
    CountingDisk disk({{"/p/", Strings(names.begin() + 1, names.end())}});
    Strings paths = pathsIn("/p/", names);
    const auto answers = disk.lookUpNames(queriesOf(paths));
    EXPECT_EQ(answers[0], std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_TRUE(allFound({answers.begin() + 1, answers.end()}));
    EXPECT_EQ(disk.listings, 1);
    EXPECT_EQ(disk.lookUps, 1);
}

// Each folder is listed once, however its names are mixed with another's.
TEST(NameLookUp, EachFolderIsListedOnce)
{
    CountingDisk disk({{"/p/", namesOf(20)}, {"/q/", namesOf(20)}, {"/r/", namesOf(3)}});
    Strings paths;
    for (const auto& name : namesOf(20)) {
        paths.push_back("/p/" + name);
        paths.push_back("/q/" + name);
    }
    for (const auto& name : namesOf(3))
        paths.push_back("/r/" + name);
    EXPECT_TRUE(allFound(disk.lookUpNames(queriesOf(paths))));
    EXPECT_EQ(disk.listings, 2);
    EXPECT_EQ(disk.listed, (std::map<std::string, int>{{"/p/", 1}, {"/q/", 1}}));
    EXPECT_EQ(disk.lookUps, 3);
}

// A FAT card lists "img_0.jpg" for the IMG_0.JPG that was asked for, and
// finds it when asked alone.
TEST(NameLookUp, ACardThatAnswersInAnotherCaseFindsEachNameAlone)
{
    CountingDisk disk({{"/media/card/DCIM/", namesOf(20)}}, true);
    Strings paths = pathsIn("/media/card/DCIM/", namesOf(20));
    paths.push_back("/media/card/DCIM/GONE.JPG");
    const auto answers = disk.lookUpNames(queriesOf(paths));
    EXPECT_TRUE(allFound({answers.begin(), answers.end() - 1}));
    EXPECT_EQ(answers.back(), std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_EQ(disk.listings, 1);
    EXPECT_EQ(disk.lookUps, 21);
}

TEST(NameLookUp, AFolderThatCannotBeListedAnswersNameByName)
{
    CountingDisk disk({{"/p/", namesOf(20)}});
    disk.unreadable.push_back("/p/");
    Strings paths = pathsIn("/p/", namesOf(20));
    EXPECT_TRUE(allFound(disk.lookUpNames(queriesOf(paths))));
    EXPECT_EQ(disk.listings, 1);
    EXPECT_EQ(disk.lookUps, 20);
}

// A listing does not tell a folder from a file: IMG_0.JPG/ names nothing,
// though the folder's listing holds IMG_0.JPG.
TEST(NameLookUp, FolderOnlyNamesAreLookedUpAlone)
{
    CountingDisk disk({{"/p/", namesOf(20)}});
    Strings paths = pathsIn("/p/", namesOf(20));
    std::vector<FileSystem::NameQuery> queries;
    for (const auto& path : paths)
        queries.push_back({path, true});
    const auto answers = disk.lookUpNames(queries);
    EXPECT_EQ(answers[0], std::make_error_code(std::errc::not_a_directory));
    EXPECT_EQ(disk.listings, 0);
    EXPECT_EQ(disk.lookUps, 20);

    std::vector<FileSystem::NameQuery> mixed = queriesOf(paths);
    mixed.push_back({paths[0], true});
    const auto mixedAnswers = disk.lookUpNames(mixed);
    EXPECT_TRUE(allFound({mixedAnswers.begin(), mixedAnswers.end() - 1}));
    EXPECT_EQ(mixedAnswers.back(), std::make_error_code(std::errc::not_a_directory));
    EXPECT_EQ(disk.listings, 1);
    EXPECT_EQ(disk.lookUps, 21);
}

TEST(NameLookUp, ManyNamesInAFolderThatIsNotThere)
{
    PosixFileSystem disk;
    Strings paths = pathsIn("/nonexistent-quillmark-folder/", namesOf(20));
    const auto answers = disk.lookUpNames(queriesOf(paths));
    ASSERT_EQ(answers.size(), 20u);
    for (const auto& answer : answers)
        EXPECT_EQ(answer, std::make_error_code(std::errc::no_such_file_or_directory));
}

int openDescriptors()
{
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++count;
        ::closedir(dir);
    }
    return count;
}

TEST(NameLookUp, TheListingIsClosedAgain)
{
    const TempDir folder;
    Strings paths;
    for (const auto& name : namesOf(20)) {
        std::ofstream(folder.path() + name).put('x');
        paths.push_back(folder.path() + name);
    }
    paths.push_back(folder.path() + "trip");
    ASSERT_EQ(::mkdir(paths.back().c_str(), 0755), 0);
    PosixFileSystem disk;
    const int before = openDescriptors();
    for (int round = 0; round < 3; ++round)
        EXPECT_TRUE(allFound(disk.lookUpNames(queriesOf(paths))));
    EXPECT_EQ(openDescriptors(), before);
}

// Real names: a file asked for as a folder is no folder; a link is not
// followed unless asked as a folder.
TEST(NameLookUp, OnTheDisk)
{
    const TempDir folder;
    std::ofstream(folder.path() + "a.jpg").put('x');
    ASSERT_EQ(::mkdir((folder.path() + "trip").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("trip", (folder.path() + "link").c_str()), 0);
    ASSERT_EQ(::symlink("gone", (folder.path() + "dangling").c_str()), 0);
    Strings paths{folder.path() + "a.jpg", folder.path() + "trip", folder.path() + "link", folder.path() + "dangling",
                  folder.path() + "b.jpg"};
    std::vector<FileSystem::NameQuery> queries = queriesOf(paths);
    queries.push_back({paths[0], true});
    queries.push_back({paths[1], true});
    queries.push_back({paths[2], true});
    PosixFileSystem disk;
    const auto answers = disk.lookUpNames(queries);
    const auto missing = std::make_error_code(std::errc::no_such_file_or_directory);
    const auto notAFolder = std::make_error_code(std::errc::not_a_directory);
    EXPECT_EQ(answers, (std::vector<std::error_code>{{}, {}, {}, {}, missing, notAFolder, {}, {}}));
}

}  // namespace
