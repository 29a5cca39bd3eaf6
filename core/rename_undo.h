#pragma once

#include "core/file_system.h"
#include "core/sequence_rename.h"

#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace quillmark {

class FileList;
class FileSystem;
class RenameProgress;

// One file that a run renamed: full paths, and the file that the new name
// led to right after the rename (none where that could not be read).
struct RenamedFile {
    std::string from, to;
    std::optional<FileIdentity> identity;
};

// What one rename run did: the files it renamed, in its order, and the
// list's folder at the time, which its report names files against.
struct RenameRecord {
    std::string folder;
    std::vector<RenamedFile> files;
};

// Notes a rename that worked, with the file now at `to`.
void noteRenamed(RenameRecord& record, FileSystem& fs, const std::string& from, const std::string& to);

// Why a file kept its new name beyond what the file system said.
enum class UndoError {
    replaced = 1,  // the new name leads to another file than the one renamed
};
const std::error_category& undoCategory();
std::error_code make_error_code(UndoError error);

struct UndoOutcome {
    // The files that got their old names back: `from` is the old name again.
    std::vector<RenamedFile> restored;
    // Failed renames (`from` the new name, `to` the old, `index` the file's
    // place in the run), then failed folder syncs.
    std::vector<RenameFailure> failures;
};

// Gives each file of `record` its old name back, newest rename first,
// through the file system's renames, which never replace a file; a file
// whose new name no longer leads to the file that the run renamed is left
// alone and reported. The files reached leave the record, so that a stop
// keeps only those not reached yet. Then each folder that gained or lost a
// name is synced, once.
UndoOutcome undoRenames(RenameRecord& record, FileSystem& fs, RenameProgress* progress = nullptr);

// The entries that show a restored file under its new name, in the list's
// current folder, show its old name again; no entry keeps its mark.
void restoreEntries(FileList& list, const UndoOutcome& outcome);

// The runs of a window, newest last, for as long as it is open.
class RenameHistory {
public:
    // A run that renamed nothing leaves nothing to undo.
    void add(RenameRecord run);
    bool canUndo() const noexcept { return !runs_.empty(); }
    // The run that Undo takes back next; only while canUndo().
    const RenameRecord& last() const { return runs_.back(); }
    // Takes back the newest run; a stopped undo keeps it with the files
    // not reached, so that the next undo goes on with them.
    UndoOutcome undoLast(FileSystem& fs, RenameProgress* progress = nullptr);

private:
    std::vector<RenameRecord> runs_;
};

}  // namespace quillmark

template <>
struct std::is_error_code_enum<quillmark::UndoError> : std::true_type {};
