#pragma once

#include "core/file_system.h"

#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace quillmark {

class FileList;
class FileSystem;
struct RenameRecord;

// The number zero-filled to a width that follows from the list's length:
// 1 digit below 10 entries, 2 below 100, 3 below 1000, 4 below 10000, else 5.
std::string numText(int number, int count);

// prefix + numText(number, count) + suffix, joined with nothing between.
std::string seqName(std::string_view prefix, int number, int count, std::string_view suffix);

struct RenameFailure {
    // A folder sync failed after its renames were made: their new names
    // may not be on the disk.
    enum class Step { rename, folderSync };

    int index;             // the entry; -1 for a folder sync
    std::string from, to;  // full paths; a folder sync has only `to`, the folder
    std::error_code error;
    Step step = Step::rename;
};

// Told of a run as it goes, between one file and the next, and asked
// whether it goes on. A run over a slow network folder lasts minutes; this
// is where a window keeps itself alive and lets the user stop it.
class RenameProgress {
public:
    virtual ~RenameProgress() = default;
    // After each file, renamed or not, with the count of files done so far;
    // false ends the run there, the files not yet reached untouched.
    virtual bool fileDone(int done) = 0;
    // Once the renames are over, stopped or not, before the folders that
    // changed are synced.
    virtual void syncing() {}
};

// Renames every listed file in list order to its sequence name in the list's
// folder, never replacing a file. Entries that were renamed take their new
// names; the others keep theirs. Every mark is cleared. Then each folder that
// gained or lost a name is synced to the disk, once, also when `progress`
// stopped the run. Returns the failed renames in list order, then the failed
// syncs. Each rename that worked is noted in `record`, when given, for an
// undo.
std::vector<RenameFailure> renameAll(FileList& list, std::string_view prefix,
                                     std::string_view suffix, FileSystem& fs,
                                     RenameProgress* progress = nullptr,
                                     RenameRecord* record = nullptr);

// The folders whose entries a run changed, each once, in the order first
// met. Looked up without a copy: a run meets its folders once per rename.
class ChangedFolders {
public:
    void add(std::string_view folder);
    const std::vector<std::string>& inOrder() const { return inOrder_; }

private:
    std::unordered_set<std::string, StringHash, std::equal_to<>> seen_;
    std::vector<std::string> inOrder_;
};

// Syncs each changed folder, adding a failure for each sync that failed.
void syncEach(const ChangedFolders& changed, FileSystem& fs, std::vector<RenameFailure>& failures);

}  // namespace quillmark
