#include "core/sequence_rename.h"

#include "core/file_list.h"
#include "core/file_system.h"
#include "core/rename_undo.h"

#include <charconv>
#include <unordered_set>

namespace quillmark {

namespace {

int digitsFor(int count)
{
    if (count < 10)
        return 1;
    if (count < 100)
        return 2;
    if (count < 1000)
        return 3;
    if (count < 10000)
        return 4;
    return 5;
}

// A rename into another folder adds a name there and takes one out of the
// file's old folder: both must reach the disk. The new folder comes first,
// so that a card pulled between the two syncs holds the file under both
// names rather than under none.
void renameEach(FileList& list, std::string_view prefix, std::string_view suffix,
                FileSystem& fs, std::vector<RenameFailure>& failures, ChangedFolders& changed,
                RenameProgress* progress, RenameRecord* record)
{
    const int n = list.count();
    int i = 0;
    while (i < n) {
        auto name = seqName(prefix, i + 1, n, suffix);
        auto from = list.fullPath(i);
        auto to = list.curDir() + name;
        if (const auto error = fs.rename(from, to)) {
            // The entry keeps the name the file still has.
            list.setEntry(i, list.entry(i));
            failures.push_back({i, std::move(from), std::move(to), error});
        } else {
            changed.add(folderOf(to));
            changed.add(folderOf(from));
            // A name the file already had is nothing to take back.
            if (record && from != to)
                noteRenamed(*record, fs, from, to);
            list.setEntry(i, std::move(name));
        }
        ++i;
        if (progress && !progress->fileDone(i))
            break;
    }
    // setEntry cleared the marks of the entries reached; a stopped run
    // leaves no mark either.
    for (; i < n; ++i)
        list.setSelected(i, false);
}

}  // namespace

void ChangedFolders::add(std::string_view folder)
{
    if (!seen_.contains(folder)) {
        seen_.emplace(folder);
        inOrder_.emplace_back(folder);
    }
}

// The renames themselves were made, so the entries keep their new names
// whatever a sync says.
void syncEach(const ChangedFolders& changed, FileSystem& fs, std::vector<RenameFailure>& failures)
{
    for (const auto& folder : changed.inOrder())
        if (const auto error = fs.syncFolder(folder))
            failures.push_back({-1, {}, folder, error, RenameFailure::Step::folderSync});
}

std::string numText(int number, int count)
{
    char digits[16];
    const long long magnitude = number < 0 ? -static_cast<long long>(number) : number;
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    const auto length = static_cast<int>(end - digits);

    std::string text;
    if (number < 0)
        text += '-';
    const int width = digitsFor(count);
    if (length < width)
        text.append(static_cast<std::size_t>(width - length), '0');
    text.append(digits, end);
    return text;
}

std::string seqName(std::string_view prefix, int number, int count, std::string_view suffix)
{
    std::string name;
    const auto number_text = numText(number, count);
    name.reserve(prefix.size() + number_text.size() + suffix.size());
    name.append(prefix).append(number_text).append(suffix);
    return name;
}

std::vector<RenameFailure> renameAll(FileList& list, std::string_view prefix,
                                     std::string_view suffix, FileSystem& fs,
                                     RenameProgress* progress, RenameRecord* record)
{
    std::vector<RenameFailure> failures;
    ChangedFolders changed;
    if (record)
        record->folder = list.curDir();
    renameEach(list, prefix, suffix, fs, failures, changed, progress, record);
    if (progress)
        progress->syncing();
    syncEach(changed, fs, failures);
    return failures;
}

}  // namespace quillmark
