/*
 * Carries one undo from start to report. undoLastRun() has the history take back its newest run
 * under a progress box, puts the outcome into the list and hands it to showUndoOutcome(). That box
 * opens only after the progress box, the input block and the wait cursor are gone.
 */
#include "app/window/undo_run.h"

#include "app/display/display_text.h"
#include "app/controls/file_list_view.h"
#include "app/window/input_blocker.h"
#include "app/window/message_boxes.h"
#include "app/window/rename_progress_box.h"
#include "app/display/wait_cursor.h"
#include "core/file_list.h"
#include "core/rename_report.h"
#include "core/rename_undo.h"

#include <string>

namespace {

// As after a run: a stop is the user's own wish, a notice unless a file
// kept its new name or a sync failed.
void showUndoOutcome(const quillmark::UndoOutcome& outcome, bool stopped, int done, int total,
                     const std::string& folder)
{
    const auto& failures = outcome.failures;
    if (stopped) {
        const QString text = bytesForDisplay(quillmark::stoppedUndoReport(failures, done, total, folder));
        if (failures.empty())
            showNotice(text);
        else
            showWarning(text);
    } else if (failures.empty()) {
        showNotice(QStringLiteral("Names restored ! :-)"));
    } else {
        showWarning(bytesForDisplay(quillmark::undoFailureReport(failures, total, folder)));
    }
}

}  // namespace

void undoLastRun(quillmark::RenameHistory& history, quillmark::FileList& list, FileListView& view,
                 quillmark::FileSystem& fs, QWidget* window)
{
    // Read before undoLast() works on this history, since the report needs both afterwards.
    const int total = static_cast<int>(history.last().files.size());
    const std::string folder = history.last().folder;
    quillmark::UndoOutcome outcome;
    int done = 0;
    bool stopped = false;
    {
        RenameProgressBox progress(total, window, RenameProgressBox::Work::undo);
        const InputBlocker blocked(window, &progress);
        const WaitCursor busy(Qt::BusyCursor);
        outcome = history.undoLast(fs, &progress);
        // Done while the window still takes no input, and after a stop too, for the files restored
        // by then.
        view.changeEntries([&] { quillmark::restoreEntries(list, outcome); });
        done = progress.done();
        // False when Stop came during the last file: at 5 of 5 the undo counts as complete.
        stopped = progress.stopped();
    }
    showUndoOutcome(outcome, stopped, done, total, folder);
}
