#include "core/rename_undo.h"

#include "core/file_list.h"
#include "core/file_system.h"

#include <unordered_map>

namespace quillmark {

namespace {

class UndoCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "quillmark.undo"; }
    std::string message(int value) const override
    {
        if (static_cast<UndoError>(value) == UndoError::replaced)
            return "Another file has this name now";
        return "Unknown undo error";
    }
};

// Whether `file` is still at its new name. The look-up and the rename that
// follows are two calls: a file that another program moves onto the new
// name between them gets the old name in place of ours. The rename still
// never replaces a file, so the window can move a file, never lose one.
// A file deleted after the run and another created at its name may get the
// freed inode number, which the look-up cannot tell from the first; and
// where a FUSE file system makes its numbers up, a file of the same size
// and time put at the new name passes for the renamed one.
std::error_code stillThere(const RenamedFile& file, FileSystem& fs)
{
    FileIdentity now;
    if (const auto error = fs.identify(file.to, now))
        return error;
    if (!file.identity || !sameFile(*file.identity, now))
        return UndoError::replaced;
    return {};
}

// Takes back the renames from the newest on; the files not reached stay in
// `record`.
void renameBack(RenameRecord& record, FileSystem& fs, UndoOutcome& outcome, ChangedFolders& changed,
                RenameProgress* progress)
{
    auto& files = record.files;
    int done = 0;
    while (!files.empty()) {
        RenamedFile file = std::move(files.back());
        files.pop_back();
        const int index = static_cast<int>(files.size());
        std::error_code error = stillThere(file, fs);
        if (!error)
            error = fs.rename(file.to, file.from);
        if (error) {
            outcome.failures.push_back({index, std::move(file.to), std::move(file.from), error});
        } else {
            // The old name's folder gains it back first, as in a run.
            changed.add(folderOf(file.from));
            changed.add(folderOf(file.to));
            outcome.restored.push_back(std::move(file));
        }
        ++done;
        if (progress && !progress->fileDone(done))
            break;
    }
}

}  // namespace

const std::error_category& undoCategory()
{
    static const UndoCategory category;
    return category;
}

std::error_code make_error_code(UndoError error)
{
    return {static_cast<int>(error), undoCategory()};
}

void noteRenamed(RenameRecord& record, FileSystem& fs, const std::string& from, const std::string& to)
{
    RenamedFile file{from, to, std::nullopt};
    FileIdentity identity;
    if (!fs.identify(to, identity))
        file.identity = identity;
    record.files.push_back(std::move(file));
}

UndoOutcome undoRenames(RenameRecord& record, FileSystem& fs, RenameProgress* progress)
{
    UndoOutcome outcome;
    ChangedFolders changed;
    renameBack(record, fs, outcome, changed, progress);
    if (progress)
        progress->syncing();
    syncEach(changed, fs, outcome.failures);
    return outcome;
}

void restoreEntries(FileList& list, const UndoOutcome& outcome)
{
    const std::string& folder = list.curDir();
    std::unordered_multimap<std::string, int> shown;
    shown.reserve(static_cast<std::size_t>(list.count()));
    for (int i = 0; i < list.count(); ++i)
        shown.emplace(list.fullPath(i), i);
    for (const auto& file : outcome.restored) {
        // A file moved back out of the current folder has no name there.
        if (!file.from.starts_with(folder) || file.from.size() == folder.size())
            continue;
        const auto [first, last] = shown.equal_range(file.to);
        for (auto at = first; at != last; ++at)
            list.setEntry(at->second, file.from.substr(folder.size()));
    }
    for (int i = 0; i < list.count(); ++i)
        list.setSelected(i, false);
}

void RenameHistory::add(RenameRecord run)
{
    if (!run.files.empty())
        runs_.push_back(std::move(run));
}

UndoOutcome RenameHistory::undoLast(FileSystem& fs, RenameProgress* progress)
{
    UndoOutcome outcome = undoRenames(runs_.back(), fs, progress);
    if (runs_.back().files.empty())
        runs_.pop_back();
    return outcome;
}

}  // namespace quillmark
