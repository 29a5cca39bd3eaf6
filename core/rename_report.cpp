#include "core/rename_report.h"

#include <algorithm>

namespace quillmark {

namespace {

std::string relativeTo(const std::string& folder, const std::string& path)
{
    return path.starts_with(folder) ? path.substr(folder.size()) : path;
}

}  // namespace

std::string renameFailureReport(const std::vector<RenameFailure>& failures, int total,
                                const std::string& folder, int maxLines)
{
    const int failed = static_cast<int>(failures.size());
    std::string text = std::to_string(failed) + " of " + std::to_string(total) +
                       (total == 1 ? " file" : " files") + " could not be renamed:\n";
    const int shown = std::min(failed, maxLines);
    for (int k = 0; k < shown; ++k) {
        const auto& f = failures[k];
        text += relativeTo(folder, f.from) + " -> " + relativeTo(folder, f.to) + ": " +
                f.error.message() + "\n";
    }
    if (failed > shown)
        text += "... and " + std::to_string(failed - shown) + " more.\n";
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

}  // namespace quillmark
