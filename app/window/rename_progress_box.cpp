#include "app/window/rename_progress_box.h"

#include "app/window/message_boxes.h"

#include <QCoreApplication>
#include <QPushButton>

RenameProgressBox::RenameProgressBox(int total, QWidget* window, Work work)
    : QProgressDialog(window), total_(total), work_(work)
{
    setWindowTitle(applicationTitle());
    setWindowModality(Qt::WindowModal);
    setCancelButtonText(QStringLiteral("Stop"));
    fitWidestText();
    setRange(0, total);
    // The box goes only when the run is over, not when the bar is full nor
    // when Stop is pressed: the sync is still to come.
    setAutoClose(false);
    setAutoReset(false);
    setMinimumDuration(showAfterMs);
    // Qt's own answer to Stop hides the box and empties the bar, while the
    // run still has its file to finish and its folders to sync. Qt makes
    // that connection by name, and only by name does it go.
    disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
    connect(this, &QProgressDialog::canceled, this, &RenameProgressBox::askToStop);
    // The clock of the box's showing starts here.
    setValue(0);
    clock_.start();
}

// The box is centred on the window when it shows; were it to change size
// with its text later, it would grow or shrink on the right only.
void RenameProgressBox::fitWidestText()
{
    QSize size;
    for (const QString& text : {countText(total_, total_, work_), syncText(work_)}) {
        setLabelText(text);
        size = size.expandedTo(sizeHint());
    }
    setMinimumSize(size);
    setLabelText(countText(0, total_, work_));
}

QString RenameProgressBox::countText(int done, int total, Work work)
{
    if (work == Work::undo)
        return QStringLiteral("Restoring %1 of %2 %3\u2026")
            .arg(done)
            .arg(total)
            .arg(total == 1 ? QStringLiteral("name") : QStringLiteral("names"));
    return QStringLiteral("Renaming %1 of %2 %3\u2026")
        .arg(done)
        .arg(total)
        .arg(total == 1 ? QStringLiteral("file") : QStringLiteral("files"));
}

QString RenameProgressBox::syncText(Work work)
{
    if (work == Work::undo)
        return QStringLiteral("Writing the old names to the disk\u2026");
    return QStringLiteral("Writing the new names to the disk\u2026");
}

bool RenameProgressBox::fileDone(int done)
{
    done_ = done;
    if (!stopAsked_ && elapsedMs() >= nextUpdateMs_) {
        showCount();
        nextUpdateMs_ = elapsedMs() + updateMs;
    }
    return !stopAsked_;
}

// setValue() shows the box once the run looks long enough, and from then on
// lets the event loop turn, since the box is modal. Before that the loop
// turns here, so that the desktop's pings are answered from the start; the
// window's input is blocked meanwhile (InputBlocker).
void RenameProgressBox::showCount()
{
    setLabelText(countText(done_, total_, work_));
    emit progressed(done_);
    const bool shown = isVisible();
    setValue(done_);
    if (!shown)
        QCoreApplication::processEvents();
}

void RenameProgressBox::syncing()
{
    if (!isVisible())
        return;
    emit progressed(done_);
    setLabelText(syncText(work_));
    setValue(done_);
    if (QPushButton* stop = findChild<QPushButton*>())
        stop->setEnabled(false);
    // The sync is one call that may take a while: the text must be on the
    // screen before it starts.
    QCoreApplication::processEvents();
}

void RenameProgressBox::reject()
{
    askToStop();
}

void RenameProgressBox::askToStop()
{
    stopAsked_ = true;
    // Pressed once is enough: the run ends after the file it is at.
    if (QPushButton* stop = findChild<QPushButton*>())
        stop->setEnabled(false);
}
