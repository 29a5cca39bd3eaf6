#include "core/rename_report.h"

#include "core/capped_report.h"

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

std::string filesText(long long count)
{
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

std::string stopLine(long long renamed, int total)
{
    const long long others = total - renamed;
    return "Renaming stopped: " + std::to_string(renamed) + " of " + filesText(total) +
           " renamed, the other " +
           (others == 1 ? std::string("one keeps its name.") : std::to_string(others) + " keep their names.");
}

long long renamesFailed(const std::vector<RenameFailure>& failures)
{
    return std::count_if(failures.begin(), failures.end(), [](const auto& f) { return !isSync(f); });
}

// The syncs come first: their renames all look made, and a card pulled now
// would lose them. `headline`, when there is one, follows them.
std::string report(const std::vector<RenameFailure>& failures, int total, const std::string& folder,
                   int maxLines, const std::string& headline)
{
    CappedReport report(maxLines);
    for (const auto& f : failures)
        if (isSync(f))
            report.addLine(failureLine(f, folder));
    if (!headline.empty())
        report.addHeading(headline);
    if (const auto failed = renamesFailed(failures); failed > 0)
        report.addHeading(couldNotLine(static_cast<std::size_t>(failed), filesText(total), "renamed"));
    for (const auto& f : failures)
        if (!isSync(f))
            report.addLine(failureLine(f, folder));
    return report.text();
}

}  // namespace

std::string renameFailureReport(const std::vector<RenameFailure>& failures, int total,
                                const std::string& folder, int maxLines)
{
    return report(failures, total, folder, maxLines, {});
}

std::string stoppedRunReport(const std::vector<RenameFailure>& failures, int done, int total,
                             const std::string& folder, int maxLines)
{
    return report(failures, total, folder, maxLines, stopLine(done - renamesFailed(failures), total));
}

}  // namespace quillmark
