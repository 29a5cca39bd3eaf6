/*
 * Builds the texts for a rename run or an undo, finished or stopped. The public functions differ
 * in the Wording they pass and in whether a headline is worked out; all of them end in report(),
 * which walks the failures twice and feeds a CappedReport. Failed syncs and failed renames share
 * one list, so isSync decides where an entry is printed and whether it counts as a file. Nothing
 * is kept between calls.
 */
#include "core/rename_report.h"

#include "core/capped_report.h"

#include <algorithm>

namespace quillmark {

namespace {

// What a report calls the names and the files: a run gives new names, an
// undo gives the old ones back.
struct Wording {
    const char* syncedNames;  // "New names", of a folder that may not hold them
    const char* failedFiles;  // after "2 of 9 files could not"
    // `done` here means files that succeeded, with the failed ones already taken off.
    std::string (*stopLine)(long long done, int total);
};

std::string relativeTo(const std::string& folder, const std::string& path)
{
    // The prefix is cut byte for byte, so `folder` needs its trailing slash: "/a/" turns
    // "/a/b.jpg" into "b.jpg". A path outside it stays whole.
    return path.starts_with(folder) ? path.substr(folder.size()) : path;
}

bool isSync(const RenameFailure& f) { return f.step == RenameFailure::Step::folderSync; }

// A folder is named in full: the run's own folder would be empty relative
// to itself.
std::string failureLine(const RenameFailure& f, const std::string& folder, const Wording& wording)
{
    if (isSync(f))
        return std::string(wording.syncedNames) + " in " + f.to + " may not be on the disk: " +
               f.error.message();
    return relativeTo(folder, f.from) + " -> " + relativeTo(folder, f.to) + ": " + f.error.message();
}

std::string filesText(long long count)
{
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

std::string runStopLine(long long renamed, int total)
{
    // Both the failed files and those not reached before the stop.
    const long long others = total - renamed;
    return "Renaming stopped: " + std::to_string(renamed) + " of " + filesText(total) +
           " renamed, the other " +
           (others == 1 ? std::string("one keeps its name.") : std::to_string(others) + " keep their names.");
}

std::string undoStopLine(long long restored, int total)
{
    const long long others = total - restored;
    return "Restoring stopped: " + std::to_string(restored) + " of " + filesText(total) +
           " got their old names back, the other " +
           (others == 1 ? std::string("one keeps its new name.")
                        : std::to_string(others) + " keep their new names.");
}

// Filled by position: the first two texts have the same type, so swapping them would still
// compile.
const Wording runWording{"New names", "be renamed", runStopLine};
const Wording undoWording{"Old names", "get their old names back", undoStopLine};

// Syncs are left out because they concern folders, while the totals count files.
long long renamesFailed(const std::vector<RenameFailure>& failures)
{
    return std::count_if(failures.begin(), failures.end(), [](const auto& f) { return !isSync(f); });
}

// The syncs come first: their renames all look made, and a card pulled now
// would lose them. `headline`, when there is one, follows them.
std::string report(const std::vector<RenameFailure>& failures, int total, const std::string& folder,
                   int maxLines, const std::string& headline, const Wording& wording)
{
    CappedReport report(maxLines);
    for (const auto& f : failures)
        if (isSync(f))
            report.addLine(failureLine(f, folder, wording));
    // Empty for a run that was not stopped.
    if (!headline.empty())
        report.addHeading(headline);
    // When only syncs failed, no count line appears, since no rename failed.
    if (const auto failed = renamesFailed(failures); failed > 0)
        report.addHeading(couldNotLine(static_cast<std::size_t>(failed), filesText(total), wording.failedFiles));
    for (const auto& f : failures)
        if (!isSync(f))
            report.addLine(failureLine(f, folder, wording));
    return report.text();
}

std::string stoppedReport(const std::vector<RenameFailure>& failures, int done, int total,
                          const std::string& folder, int maxLines, const Wording& wording)
{
    // The caller's `done` includes files that were tried and failed. With 5 done of 9 and 2 failed
    // renames, the headline says 3 succeeded and 6 did not; a failed sync changes neither number.
    return report(failures, total, folder, maxLines, wording.stopLine(done - renamesFailed(failures), total),
                  wording);
}

}  // namespace

std::string renameFailureReport(const std::vector<RenameFailure>& failures, int total,
                                const std::string& folder, int maxLines)
{
    return report(failures, total, folder, maxLines, {}, runWording);
}

std::string stoppedRunReport(const std::vector<RenameFailure>& failures, int done, int total,
                             const std::string& folder, int maxLines)
{
    return stoppedReport(failures, done, total, folder, maxLines, runWording);
}

std::string undoFailureReport(const std::vector<RenameFailure>& failures, int total,
                              const std::string& folder, int maxLines)
{
    return report(failures, total, folder, maxLines, {}, undoWording);
}

std::string stoppedUndoReport(const std::vector<RenameFailure>& failures, int done, int total,
                              const std::string& folder, int maxLines)
{
    return stoppedReport(failures, done, total, folder, maxLines, undoWording);
}

}  // namespace quillmark
