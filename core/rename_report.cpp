#include "core/rename_report.h"

#include <algorithm>

namespace quillmark {

namespace {

std::string relativeTo(const std::string& folder, const std::string& path)
{
    return path.starts_with(folder) ? path.substr(folder.size()) : path;
}

bool isSync(const RenameFailure& f) { return f.step == RenameFailure::Step::folderSync; }

// A folder is named in full: the run's own folder would be empty relative
// to itself.
std::string failureLine(const RenameFailure& f, const std::string& folder)
{
    if (isSync(f))
        return "New names in " + f.to + " may not be on the disk: " + f.error.message();
    return relativeTo(folder, f.from) + " -> " + relativeTo(folder, f.to) + ": " + f.error.message();
}

}  // namespace

// The syncs come first: their renames all look made, and a card pulled now
// would lose them.
std::string renameFailureReport(const std::vector<RenameFailure>& failures, int total,
                                const std::string& folder, int maxLines)
{
    std::string text;
    int shown = 0;
    const auto addLines = [&](bool syncs) {
        for (const auto& f : failures)
            if (isSync(f) == syncs && shown < maxLines) {
                text += failureLine(f, folder) + "\n";
                ++shown;
            }
    };
    addLines(true);
    const auto renamesFailed = std::count_if(failures.begin(), failures.end(),
                                             [](const auto& f) { return !isSync(f); });
    if (renamesFailed > 0)
        text += std::to_string(renamesFailed) + " of " + std::to_string(total) +
                (total == 1 ? " file" : " files") + " could not be renamed:\n";
    addLines(false);
    if (static_cast<int>(failures.size()) > shown)
        text += "... and " + std::to_string(failures.size() - shown) + " more.\n";
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

}  // namespace quillmark
