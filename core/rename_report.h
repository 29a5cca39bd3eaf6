#pragma once

#include "core/capped_report.h"
#include "core/sequence_rename.h"

#include <string>
#include <vector>

namespace quillmark {

// The text that tells the user which renames of a run failed and why: one
// line per folder whose sync failed (the folder in full, the reason), a
// count line, then one line per failed rename (old name, new name, reason),
// the failures shortened after `maxLines` lines with a count of the rest.
// Names are the bytes of the entries, relative to `folder`.
std::string renameFailureReport(const std::vector<RenameFailure>& failures, int total,
                                const std::string& folder, int maxLines = reportLineLimit);

// The text for a run that the user stopped after `done` of `total` files:
// how many of them were renamed and how many keep their names, after the
// failed syncs and before the failed renames, as renameFailureReport gives
// them.
std::string stoppedRunReport(const std::vector<RenameFailure>& failures, int done, int total,
                             const std::string& folder, int maxLines = reportLineLimit);

// The same two texts for an undo of `total` files, whose failures run from
// the new name to the old: "2 of 9 files could not get their old names
// back:", and the folders that may not hold the old names yet.
std::string undoFailureReport(const std::vector<RenameFailure>& failures, int total,
                              const std::string& folder, int maxLines = reportLineLimit);
std::string stoppedUndoReport(const std::vector<RenameFailure>& failures, int done, int total,
                              const std::string& folder, int maxLines = reportLineLimit);

}  // namespace quillmark
