#pragma once

#include "core/sequence_rename.h"

#include <QElapsedTimer>
#include <QProgressDialog>

// The box over the window while a rename run lasts: "Renaming 340 of 2000
// files…" above a bar, and Stop; or while an undo lasts, "Restoring 340 of
// 2000 names…". A run that ends within about a second
// never shows it. Once shown, each update lets the event loop turn, so the
// window repaints and answers the desktop between two files; before that,
// and between updates, a file costs one read of the clock.
class RenameProgressBox : public QProgressDialog, public quillmark::RenameProgress {
    Q_OBJECT

public:
    // Updates come at most this often, and a file seldom takes longer, so
    // that the desktop's pings are answered well within their time.
    static constexpr int updateMs = 50;
    static constexpr int showAfterMs = 1000;

    // What the box is over: a run or the undo of one.
    enum class Work { rename, undo };

    RenameProgressBox(int total, QWidget* window, Work work = Work::rename);

    bool fileDone(int done) override;
    void syncing() override;

    // The files the run has been through, renamed or not.
    int done() const { return done_; }
    // Whether the user stopped the run before its last file.
    bool stopped() const { return stopAsked_ && done_ < total_; }

    static QString countText(int done, int total, Work work = Work::rename);
    static QString syncText(Work work = Work::rename);

signals:
    // At each update, before the event loop turns: the files done so far.
    void progressed(int done);

protected:
    // Esc and the box's own close box stop the run, as Stop does; the box
    // stays until the run is over, so that the window stays blocked.
    void reject() override;

    // Since the box was made: what the updates are timed by.
    virtual qint64 elapsedMs() const { return clock_.elapsed(); }

private slots:
    void askToStop();

private:
    void fitWidestText();
    void showCount();

    const int total_;
    const Work work_;
    int done_ = 0;
    bool stopAsked_ = false;
    QElapsedTimer clock_;
    qint64 nextUpdateMs_ = updateMs;
};
