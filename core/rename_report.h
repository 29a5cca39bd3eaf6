#pragma once

#include "core/sequence_rename.h"

#include <string>
#include <vector>

namespace quillmark {

// The text that tells the user which renames of a run failed and why: a
// count line, then one line per failure (old name, new name, reason), the
// list shortened after `maxLines` lines with a count of the rest.
// Names are the bytes of the entries, relative to `folder`.
std::string renameFailureReport(const std::vector<RenameFailure>& failures, int total,
                                const std::string& folder, int maxLines = 20);

}  // namespace quillmark
