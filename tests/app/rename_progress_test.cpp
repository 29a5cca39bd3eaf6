// A rename run that lasts: the box that shows its progress, the window that
// takes no input meanwhile, and Stop. The disk is a fake whose renames each
// take 5 ms, as on a network folder, unless a test makes it fast.

#include "app/controls/bitmap_button.h"
#include "app/controls/file_list_view.h"
#include "app/window/main.h"
#include "app/window/message_boxes.h"
#include "app/window/quillmark_application.h"
#include "app/window/rename_progress_box.h"
#include "core/file_system.h"
#include "tests/app/screen_reader.h"
#include "tests/support/drop_events.h"
#include "tests/support/message_box_catcher.h"

#include <QElapsedTimer>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using Entries = std::vector<std::string>;

namespace {

const std::string kFolder = "/photos/";

// Names in a set, renames that take their time and never replace a name.
class SlowDisk : public quillmark::FileSystem {
public:
    std::error_code rename(const std::string& from, const std::string& to) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ++renames;
        if (duringRename)
            duringRename();
        if (!names.contains(from))
            return std::make_error_code(std::errc::no_such_file_or_directory);
        if (names.contains(to))
            return std::make_error_code(std::errc::file_exists);
        names.erase(from);
        names.insert(to);
        return {};
    }
    std::unique_ptr<quillmark::FileReader> openFile(const std::string&) override { return nullptr; }
    std::error_code syncFolder(const std::string& folder) override
    {
        synced.push_back(folder);
        if (duringSync)
            duringSync();
        return {};
    }
    // A file is known by its name alone: a name in the set is the file
    // that was renamed to it.
    std::error_code identify(const std::string& path, quillmark::FileIdentity& identity) override
    {
        if (!names.contains(path))
            return std::make_error_code(std::errc::no_such_file_or_directory);
        identity = {0, std::hash<std::string>{}(path)};
        return {};
    }

    std::set<std::string> names;
    int delayMs = 5;
    int renames = 0;
    std::vector<std::string> synced;
    std::function<void()> duringRename;
    std::function<void()> duringSync;
};

std::string photoName(int i) { return "IMG_" + std::to_string(1000 + i) + ".JPG"; }

QByteArray uriListOf(const std::vector<std::string>& names)
{
    QByteArray list;
    for (const auto& name : names)
        list += "file://" + QByteArray::fromStdString(kFolder + name) + "\r\n";
    return list;
}

// What the box showed at one turn of the event loop during the run.
struct Sight {
    QString title, label, stopText, barText;
    int value = 0, maximum = 0;
    QSize size;
    bool windowModal = false;
    QPoint offsetFromTheWindow;
};

// A window over the fake disk with `n` photos listed, and every box it
// opens answered and kept.
struct Window {
    SlowDisk disk;
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>();
    MessageBoxCatcher boxes;
    // Called at each turn of the event loop while the run's box shows.
    std::function<void(RenameProgressBox&)> whileShown;
    std::vector<Sight> sights;
    QTimer ticker;

    explicit Window(int n, int msPerFile = 5)
    {
        disk.delayMs = msPerFile;
        Form1 = form.get();
        form->setFileSystem(disk);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        Entries names;
        for (int i = 0; i < n; ++i) {
            names.push_back(photoName(i));
            disk.names.insert(kFolder + names.back());
        }
        QVERIFY(drop(uriListOf(names)));
        QCOMPARE(form->fileList.count(), n);
        QObject::connect(&ticker, &QTimer::timeout, [this] { look(); });
        ticker.start(10);
    }
    ~Window() { Form1 = nullptr; }

    RenameProgressBox* box() const { return form->findChild<RenameProgressBox*>(); }

    void look()
    {
        RenameProgressBox* shown = box();
        if (!shown || !shown->isVisible())
            return;
        Sight sight;
        sight.title = shown->windowTitle();
        sight.label = shown->labelText();
        sight.value = shown->value();
        sight.maximum = shown->maximum();
        sight.size = shown->size();
        if (auto* bar = shown->findChild<QProgressBar*>())
            sight.barText = bar->text();
        sight.windowModal = shown->windowModality() == Qt::WindowModal;
        if (auto* stop = shown->findChild<QPushButton*>())
            sight.stopText = stop->text();
        sight.offsetFromTheWindow = shown->frameGeometry().center() - form->frameGeometry().center();
        sights.push_back(sight);
        if (whileShown)
            whileShown(*shown);
    }

    bool drop(const QByteArray& uriList) const
    {
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"), uriList);
        return sendDrop(form.get(), data, form->rect().center()) != Qt::IgnoreAction;
    }

    Entries entries() const
    {
        Entries result;
        for (int i = 0; i < form->fileList.count(); ++i)
            result.push_back(form->fileList.entry(i));
        return result;
    }
    std::set<std::string> listedPaths() const
    {
        std::set<std::string> paths;
        for (int i = 0; i < form->fileList.count(); ++i)
            paths.insert(form->fileList.fullPath(i));
        return paths;
    }
    QString shownName(int row) const
    {
        return form->ListBox1->model()->index(row, 0).data().toString();
    }
};

using Action = std::function<void(Window&)>;

}  // namespace

Q_DECLARE_METATYPE(Action)

class RenameProgressTest : public QObject {
    Q_OBJECT

private slots:
    void longRunShowsTheBoxWithItsCountsAndAdvances();
    void inputDuringTheRunChangesNothing_data();
    void inputDuringTheRunChangesNothing();
    void stopKeepsTheListTrueToTheDisk_data();
    void stopKeepsTheListTrueToTheDisk();
    void shortRunShowsNoBox();
    void fastRunUpdatesTheBoxAtMostEveryFiftyMilliseconds();
    void eventLoopTurnsBeforeTheBoxShows();
    void listRepaintsDuringTheRun();
    void updatesComeAtMostEveryFiftyMillisecondsOfTheRun_data();
    void updatesComeAtMostEveryFiftyMillisecondsOfTheRun();
    void longUndoShowsTheBoxAndStopKeepsTheRestForTheNextUndo();
};

// Counts the events of one kind that reach a widget while a run's box shows.
class EventCounter : public QObject {
public:
    EventCounter(QWidget* watched, QEvent::Type type, const Window& window) : type_(type), window_(window)
    {
        watched->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type_ && window_.box() && window_.box()->isVisible())
            ++count;
        return false;
    }

private:
    QEvent::Type type_;
    const Window& window_;
};

void RenameProgressTest::longRunShowsTheBoxWithItsCountsAndAdvances()
{
    Window w(400);
    // Qt keeps a box on the screen, and the offscreen screen is smaller
    // than the window's stored size.
    w.form->setGeometry(QRect(QPoint(20, 20), w.form->screen()->availableGeometry().size() * 3 / 4));
    int doneWhenFirstShown = -1;
    // The rows of the files renamed so far are redrawn as the run goes, and
    // a screen reader hears which (listRepaintsDuringTheRun has the screen).
    const ScreenReader reader;
    QList<int> lastRowsChanged;
    QObject::connect(w.form->ListBox1->model(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex&, const QModelIndex& last) { lastRowsChanged << last.row(); });
    w.whileShown = [&](RenameProgressBox& box) {
        if (doneWhenFirstShown < 0)
            doneWhenFirstShown = box.done();
        if (!lastRowsChanged.isEmpty())
            QCOMPARE(lastRowsChanged.last(), box.done() - 1);
    };
    QSize sizeWhileSyncing;
    w.disk.duringSync = [&] { sizeWhileSyncing = w.box() ? w.box()->size() : QSize(); };
    w.form->renameBttn->click();
    QVERIFY2(lastRowsChanged.size() >= 5,
             qPrintable(QStringLiteral("rows redrawn %1 times").arg(lastRowsChanged.size())));

    QCOMPARE(w.disk.renames, 400);
    QVERIFY2(!w.sights.empty(), "no box showed during a run of 2 s");
    QCOMPARE(w.box(), nullptr);  // gone with the run
    // It shows within about a second, which at 5 ms a file is 200 files.
    QVERIFY2(doneWhenFirstShown >= 0 && doneWhenFirstShown < 200,
             qPrintable(QStringLiteral("shown after %1 files").arg(doneWhenFirstShown)));
    QCOMPARE(RenameProgressBox::showAfterMs, 1000);

    // The box is centred once, when it shows: it keeps its size through
    // every count and the sync's text, and the bar fills from empty.
    for (const auto& sight : w.sights) {
        QCOMPARE(sight.size, w.sights.front().size);
        QCOMPARE(sight.barText, QStringLiteral("%1%").arg(int(sight.value * 100.0 / 400)));
    }
    QCOMPARE(sizeWhileSyncing, w.sights.front().size);

    QList<int> values;
    for (const auto& sight : w.sights) {
        QCOMPARE(sight.title, applicationTitle());
        QVERIFY(sight.windowModal);
        QCOMPARE(sight.stopText, QStringLiteral("Stop"));
        QCOMPARE(sight.maximum, 400);
        // Where the platform draws no frames, Qt allows for a frame of its
        // own guess, 10 x 40 pixels, when it centres a box on its window.
        const QPoint off = sight.offsetFromTheWindow;
        QVERIFY2(std::abs(off.x()) <= 5 && std::abs(off.y()) <= 20,
                 qPrintable(QStringLiteral("%1, %2 px off the window's centre").arg(off.x()).arg(off.y())));
        if (sight.label != RenameProgressBox::syncText())
            QCOMPARE(sight.label, QStringLiteral("Renaming %1 of 400 files\u2026").arg(sight.value));
        if (values.isEmpty() || values.last() != sight.value)
            values << sight.value;
    }
    QVERIFY2(values.size() >= 5, qPrintable(QStringLiteral("the bar moved %1 times").arg(values.size())));
    QVERIFY(std::is_sorted(values.begin(), values.end()));
    QCOMPARE(RenameProgressBox::countText(340, 2000), QStringLiteral("Renaming 340 of 2000 files\u2026"));

    QCOMPARE(w.boxes.seen().size(), 1);
    QCOMPARE(w.boxes.seen().first().text, QStringLiteral("Files renamed ! :-)"));
    QCOMPARE(w.shownName(399), QStringLiteral("400.jpeg"));
}

void RenameProgressTest::inputDuringTheRunChangesNothing_data()
{
    QTest::addColumn<Action>("action");
    // Straight to the widgets, as no modal box would stop them, and through
    // the window system as the desktop sends them.
    QTest::newRow("a drop") << Action([](Window& w) {
        w.drop(uriListOf({"IMG_9999.JPG"}));
    });
    QTest::newRow("a key in the list") << Action([](Window& w) {
        QTest::keyClick(w.form->ListBox1, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(w.form->ListBox1, Qt::Key_I);
    });
    QTest::newRow("a key in the list, through the window system") << Action([](Window& w) {
        QTest::keyClick(w.form->windowHandle(), Qt::Key_Down, Qt::ShiftModifier);
    });
    QTest::newRow("a click on Rename") << Action([](Window& w) {
        QTest::mouseClick(w.form->renameBttn, Qt::LeftButton);
    });
    QTest::newRow("a click on Rename, through the window system") << Action([](Window& w) {
        const QPoint at = w.form->renameBttn->mapTo(w.form.get(), w.form->renameBttn->rect().center());
        QTest::mouseClick(w.form->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    });
    QTest::newRow("Enter in the list") << Action([](Window& w) {
        QTest::keyClick(w.form->ListBox1, Qt::Key_Return);
    });
    QTest::newRow("Alt+F, through the window system") << Action([](Window& w) {
        QTest::keyClick(w.form->windowHandle(), Qt::Key_F, Qt::AltModifier);
    });
    // Shortcuts go to their own objects, not to a widget.
    QTest::newRow("Alt+Up and Alt+Down, through the window system") << Action([](Window& w) {
        w.form->fileList.setSelected(5, true);
        QTest::keyClick(w.form->windowHandle(), Qt::Key_Up, Qt::AltModifier);
        QTest::keyClick(w.form->windowHandle(), Qt::Key_Down, Qt::AltModifier);
        QTest::keyClick(w.form->windowHandle(), Qt::Key_Down, Qt::AltModifier);
        w.form->fileList.setSelected(5, false);
    });

    QTest::newRow("the frame's close request") << Action([](Window& w) {
        QCloseEvent close;
        QApplication::sendEvent(w.form->windowHandle(), &close);
    });
}

void RenameProgressTest::inputDuringTheRunChangesNothing()
{
    QFETCH(Action, action);
    Window w(400);
    w.form->fileList.setCaret(5);
    bool acted = false;
    w.whileShown = [&](RenameProgressBox& box) {
        if (!acted && box.done() > 0) {
            acted = true;
            action(w);
        }
    };
    w.form->renameBttn->click();

    QVERIFY(acted);
    // One whole run, and only one.
    QCOMPARE(w.disk.renames, 400);
    QCOMPARE(w.form->fileList.count(), 400);
    QCOMPARE(w.form->fileList.caret(), 5);
    QCOMPARE(w.form->fileList.entry(0), std::string("001.jpeg"));
    QCOMPARE(w.form->fileList.entry(399), std::string("400.jpeg"));
    QCOMPARE(w.listedPaths(), w.disk.names);
    QVERIFY(w.form->isVisible());
    QCOMPARE(w.boxes.seen().size(), 1);
    QCOMPARE(w.boxes.seen().first().text, QStringLiteral("Files renamed ! :-)"));

    // The window takes input again.
    QTest::keyClick(w.form->ListBox1, Qt::Key_Down);
    QCOMPARE(w.form->fileList.caret(), 6);
}

void RenameProgressTest::stopKeepsTheListTrueToTheDisk_data()
{
    QTest::addColumn<Action>("stop");
    QTest::newRow("Stop") << Action([](Window& w) {
        QTest::mouseClick(w.box()->findChild<QPushButton*>(), Qt::LeftButton);
    });
    QTest::newRow("Esc") << Action([](Window& w) { QTest::keyClick(w.box(), Qt::Key_Escape); });
    // Qt's own Esc shortcut of the box works only while the box is the
    // active window; otherwise the key reaches the dialog's reject().
    QTest::newRow("Esc, the box not the active window") << Action([](Window& w) {
        QApplication::setActiveWindow(w.form.get());
        QTest::keyClick(w.box(), Qt::Key_Escape);
    });
    QTest::newRow("the box's close box") << Action([](Window& w) {
        QCloseEvent close;
        QApplication::sendEvent(w.box()->windowHandle(), &close);
    });
}

void RenameProgressTest::stopKeepsTheListTrueToTheDisk()
{
    QFETCH(Action, stop);
    Window w(400);
    int doneAtStop = -1;
    w.whileShown = [&](RenameProgressBox& box) {
        if (doneAtStop < 0 && box.done() >= 50) {
            doneAtStop = box.done();
            stop(w);
        }
    };
    QString labelWhileSyncing;
    bool boxWhileSyncing = false;
    w.disk.duringSync = [&] {
        boxWhileSyncing = w.box() && w.box()->isVisible();
        labelWhileSyncing = w.box() ? w.box()->labelText() : QString();
    };
    w.form->renameBttn->click();

    // The file being renamed when Stop came is the last.
    QVERIFY(doneAtStop > 0);
    QCOMPARE(w.disk.renames, doneAtStop);
    Entries expected;
    for (int i = 0; i < 400; ++i)
        expected.push_back(i < doneAtStop ? quillmark::seqName("", i + 1, 400, ".jpeg") : photoName(i));
    QCOMPARE(w.entries(), expected);
    QCOMPARE(w.listedPaths(), w.disk.names);
    QCOMPARE(w.shownName(doneAtStop - 1), QString::fromStdString(expected[doneAtStop - 1]));
    QCOMPARE(w.shownName(doneAtStop), QString::fromStdString(expected[doneAtStop]));
    QCOMPARE(w.disk.synced, std::vector<std::string>{kFolder});
    QVERIFY(boxWhileSyncing);
    QCOMPARE(labelWhileSyncing, RenameProgressBox::syncText());

    QCOMPARE(w.boxes.seen().size(), 1);
    const auto& report = w.boxes.seen().first();
    QCOMPARE(report.text, QStringLiteral("Renaming stopped: %1 of 400 files renamed, the other %2 keep their names.")
                              .arg(doneAtStop)
                              .arg(400 - doneAtStop));
    QCOMPARE(report.icon, QMessageBox::NoIcon);
    QCOMPARE(report.title, applicationTitle());
    QCOMPARE(w.box(), nullptr);
}

void RenameProgressTest::shortRunShowsNoBox()
{
    Window w(3);
    bool boxSeen = false;
    w.disk.duringRename = [&] { boxSeen |= w.box() && w.box()->isVisible(); };
    w.form->renameBttn->click();

    QVERIFY(!boxSeen);
    QVERIFY(w.sights.empty());
    QCOMPARE(w.entries(), (Entries{"1.jpeg", "2.jpeg", "3.jpeg"}));
    QCOMPARE(w.boxes.seen().size(), 1);
    QCOMPARE(w.boxes.seen().first().text, QStringLiteral("Files renamed ! :-)"));
}

// A fast disk: the box would cost more than the renames if it were updated
// after each file.
void RenameProgressTest::fastRunUpdatesTheBoxAtMostEveryFiftyMilliseconds()
{
    const int files = 3000;
    Window w(files, 0);
    int updates = 0;
    bool counting = false;
    w.disk.duringRename = [&] {
        if (!counting && w.box()) {
            counting = true;
            QObject::connect(w.box(), &RenameProgressBox::progressed, [&] { ++updates; });
        }
    };
    QElapsedTimer clock;
    clock.start();
    w.form->renameBttn->click();
    const qint64 elapsed = clock.elapsed();

    QVERIFY(counting);
    QCOMPARE(w.disk.renames, files);
    QCOMPARE(w.form->fileList.entry(files - 1), std::string("3000.jpeg"));
    QVERIFY2(updates <= elapsed / RenameProgressBox::updateMs + 2,
             qPrintable(QStringLiteral("%1 updates in %2 ms").arg(updates).arg(elapsed)));
    QCOMPARE(RenameProgressBox::updateMs, 50);
}

// The desktop pings a window from the start of a run, not only once the
// box shows: the event loop must turn while the box waits to show too. A run
// of 400 files at 1 ms each looks short enough never to show it.
void RenameProgressTest::eventLoopTurnsBeforeTheBoxShows()
{
    Window w(400, 1);
    int turnsBeforeTheBox = 0;
    QTimer pinger;
    QObject::connect(&pinger, &QTimer::timeout, [&] {
        if (w.box() && !w.box()->isVisible())
            ++turnsBeforeTheBox;
    });
    pinger.start(10);
    w.form->renameBttn->click();

    QCOMPARE(w.disk.renames, 400);
    // About one turn in each 50 ms of the run.
    QVERIFY2(turnsBeforeTheBox >= 3, qPrintable(QStringLiteral("%1 turns before the box").arg(turnsBeforeTheBox)));
}

// The window takes no input during a run, but it still draws itself: the
// rows renamed so far show their new names.
void RenameProgressTest::listRepaintsDuringTheRun()
{
    Window w(400);
    // The window's updates are what bring its widgets' paints to the screen.
    EventCounter windowUpdates(w.form.get(), QEvent::UpdateRequest, w);
    EventCounter listPaints(w.form->ListBox1->viewport(), QEvent::Paint, w);
    w.form->renameBttn->click();

    QCOMPARE(w.disk.renames, 400);
    QVERIFY2(windowUpdates.count >= 3,
             qPrintable(QStringLiteral("the window updated %1 times").arg(windowUpdates.count)));
    QVERIFY2(listPaints.count >= 3, qPrintable(QStringLiteral("the list painted %1 times").arg(listPaints.count)));
}

namespace {

// A box on a clock that the test moves: each file takes the same time.
class BoxOnATestClock : public RenameProgressBox {
public:
    BoxOnATestClock(int total, int msPerFile) : RenameProgressBox(total, nullptr), msPerFile_(msPerFile) {}

    // The files, one by one; what the box was at each time it updated.
    QList<int> run()
    {
        QList<int> updates;
        connect(this, &RenameProgressBox::progressed, [&](int done) { updates.push_back(done); });
        for (int done = 1; done <= maximum(); ++done) {
            now_ = qint64(done) * msPerFile_;
            fileDone(done);
        }
        return updates;
    }

protected:
    qint64 elapsedMs() const override { return now_; }

private:
    const int msPerFile_;
    qint64 now_ = 0;
};

QList<int> everyNth(int n, int total)
{
    QList<int> files;
    for (int done = n; done <= total; done += n)
        files.push_back(done);
    return files;
}

}  // namespace

// Updates are timed from the one before: however long the run, a file
// quicker than 50 ms never brings one of its own.
void RenameProgressTest::updatesComeAtMostEveryFiftyMillisecondsOfTheRun_data()
{
    QTest::addColumn<int>("msPerFile");
    QTest::addColumn<QList<int>>("updatesAt");
    QTest::newRow("1 ms a file") << 1 << everyNth(50, 200);
    QTest::newRow("10 ms a file") << 10 << everyNth(5, 200);
    QTest::newRow("30 ms a file") << 30 << everyNth(2, 200);
    QTest::newRow("50 ms a file") << 50 << everyNth(1, 200);
    QTest::newRow("70 ms a file") << 70 << everyNth(1, 200);
}

void RenameProgressTest::updatesComeAtMostEveryFiftyMillisecondsOfTheRun()
{
    QFETCH(int, msPerFile);
    QFETCH(QList<int>, updatesAt);
    BoxOnATestClock box(200, msPerFile);
    QCOMPARE(box.run(), updatesAt);
}

// An undo of 400 files at 5 ms a file: the run's box with its own count,
// Esc as Stop, and the next undo goes on with the files not reached.
void RenameProgressTest::longUndoShowsTheBoxAndStopKeepsTheRestForTheNextUndo()
{
    Window w(400, 0);
    w.form->renameBttn->click();
    QCOMPARE(w.form->fileList.entry(0), std::string("001.jpeg"));
    QVERIFY(w.form->Undo1->isEnabled());

    w.disk.delayMs = 5;
    const int renamesBefore = w.disk.renames;
    int doneAtStop = -1;
    QStringList labels;
    w.whileShown = [&](RenameProgressBox& box) {
        labels << box.labelText();
        // A second undo asked for meanwhile is input like any other.
        QTest::keyClick(w.form->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
        if (doneAtStop < 0 && box.done() >= 50) {
            doneAtStop = box.done();
            QTest::keyClick(&box, Qt::Key_Escape);
        }
    };
    w.form->Undo1->trigger();

    QVERIFY(doneAtStop > 0);
    QCOMPARE(w.disk.renames - renamesBefore, doneAtStop);
    QVERIFY(!labels.isEmpty());
    for (const QString& label : labels)
        if (label != RenameProgressBox::syncText(RenameProgressBox::Work::undo))
            QVERIFY2(label.startsWith("Restoring ") && label.endsWith(" of 400 names\u2026"), qPrintable(label));
    QCOMPARE(RenameProgressBox::countText(340, 2000, RenameProgressBox::Work::undo),
             QStringLiteral("Restoring 340 of 2000 names\u2026"));
    // Newest first: the files at the end of the list got their names back.
    Entries expected;
    for (int i = 0; i < 400; ++i)
        expected.push_back(i < 400 - doneAtStop ? quillmark::seqName("", i + 1, 400, ".jpeg") : photoName(i));
    QCOMPARE(w.entries(), expected);
    QCOMPARE(w.listedPaths(), w.disk.names);
    QCOMPARE(w.boxes.seen().size(), 2);
    QCOMPARE(w.boxes.seen().last().text,
             QStringLiteral("Restoring stopped: %1 of 400 files got their old names back, the other %2 keep "
                            "their new names.")
                 .arg(doneAtStop)
                 .arg(400 - doneAtStop));
    QCOMPARE(w.box(), nullptr);
    QVERIFY(w.form->Undo1->isEnabled());

    w.disk.delayMs = 0;
    w.whileShown = {};
    w.form->Undo1->trigger();
    for (int i = 0; i < 400; ++i)
        expected[i] = photoName(i);
    QCOMPARE(w.entries(), expected);
    QCOMPARE(w.boxes.seen().size(), 3);
    QCOMPARE(w.boxes.seen().last().text, QStringLiteral("Names restored ! :-)"));
    QVERIFY(!w.form->Undo1->isEnabled());
}

int main(int argc, char** argv)
{
    QuillmarkApplication application(argc, argv);
    RenameProgressTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "rename_progress_test.moc"
