// A long rename run in a slow network folder: a folder served over FTP on
// this machine, each command answered after a delay as by a NAS over Wi-Fi,
// mounted by gvfs and reached through gvfsd-fuse's path. The real window on
// a virtual X server renames 200 files there while a window manager's
// pings, and halfway the frame's close request, are sent to it from another
// X connection. The served folder on
// disk tells what really happened. Run under xvfb-run; see CMakeLists.txt.

#include "app/controls/bitmap_button.h"
#include "app/window/main.h"
#include "app/window/quillmark_application.h"
#include "app/window/rename_progress_box.h"
#include "core/sequence_rename.h"
#include "tests/desktop/harness/gvfs_ftp_folder.h"
#include "tests/desktop/harness/wm_pinger.h"
#include "tests/support/drop_events.h"
#include "tests/support/folder_files.h"
#include "tests/support/fuse_user_run.h"
#include "tests/support/message_box_catcher.h"
#include "tests/support/private_dbus_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;

double msOf(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The renames of the real file system, each with its start and end: the
// window's thread is inside one of them when it cannot answer.
class TimedFileSystem : public quillmark::PosixFileSystem {
public:
    struct Call {
        WmPinger::Clock::time_point start, end;
    };
    std::error_code rename(const std::string& from, const std::string& to) override
    {
        const auto start = WmPinger::Clock::now();
        const auto error = PosixFileSystem::rename(from, to);
        renames.push_back({start, WmPinger::Clock::now()});
        return error;
    }
    // The longest rename that was under way while `ping` waited.
    WmPinger::Clock::duration longestRenameDuring(const WmPinger::Ping& ping) const
    {
        WmPinger::Clock::duration longest{};
        for (const auto& call : renames)
            if (call.end > ping.sent && call.start < ping.sent + ping.answeredAfter)
                longest = std::max(longest, call.end - call.start);
        return longest;
    }

    std::vector<Call> renames;
};

}  // namespace

class GvfsFtpProgressTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void longRunKeepsTheWindowAlive_data();
    void longRunKeepsTheWindowAlive();

private:
    std::unique_ptr<QTemporaryDir> scratch_;
    PrivateDbusSession session_;
    GvfsFtpFolder folder_;
};

void GvfsFtpProgressTest::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QFAIL("needs a real X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
    scratch_ = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch_->isValid());
    QVERIFY(QDir(scratch_->path()).mkpath(QStringLiteral("served")));
    QString error;
    QVERIFY2(session_.start(PrivateDbusSession::scratchEnvironment(scratch_->path()), &error),
             qPrintable(error));
    folder_.setCommandDelayMs(5);
    QVERIFY2(folder_.start(scratch_->filePath(QStringLiteral("served")), session_.environment(), &error),
             qPrintable(error));
}

void GvfsFtpProgressTest::cleanupTestCase()
{
    folder_.stop();
    session_.stop();
    scratch_.reset();
}

void GvfsFtpProgressTest::longRunKeepsTheWindowAlive_data()
{
    QTest::addColumn<int>("files");
    QTest::newRow("200 files") << 200;
}

void GvfsFtpProgressTest::longRunKeepsTheWindowAlive()
{
    QFETCH(int, files);
    const std::string served =
        QFile::encodeName(scratch_->filePath(QStringLiteral("served"))).toStdString() + "/";
    const std::string mounted = QFile::encodeName(folder_.fusePath()).toStdString() + "/";
    Files before;
    QByteArray uriList;
    for (int i = 0; i < files; ++i) {
        const std::string name = "IMG_" + std::to_string(1000 + i) + ".JPG";
        before[name] = "photo " + std::to_string(i);
        std::ofstream(served + name, std::ios::binary) << before[name];
        uriList += "file://" + QByteArray::fromStdString(mounted + name) + "\r\n";
    }

    TimedFileSystem fs;
    TForm1 form;
    Form1 = &form;
    form.setFileSystem(fs);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uriList);
    sendDrop(&form, data, form.rect().center());
    QCOMPARE(form.fileList.count(), files);

    // The run's length: from the click until its report shows.
    QElapsedTimer clock;
    qint64 runMs = -1;
    MessageBoxCatcher boxes([&](QMessageBox& box) {
        if (runMs < 0)
            runMs = clock.elapsed();
        MessageBoxCatcher::pressKey(Qt::Key_Return)(box);
    });
    WmPinger pinger;
    int doneWhenShown = -1;
    QTimer looker;
    connect(&looker, &QTimer::timeout, [&] {
        auto* box = form.findChild<RenameProgressBox*>();
        if (!box || !box->isVisible())
            return;
        if (doneWhenShown < 0)
            doneWhenShown = box->done();
        // Halfway, the user clicks the window's close box.
        if (box->done() >= files / 2 && !pinger.closeRequested())
            pinger.requestClose();
    });
    looker.start(20);

    std::string error;
    QVERIFY2(pinger.start(form.winId(), milliseconds(100), &error), error.c_str());
    QTest::qWait(300);  // a few pings answered by an idle window
    const auto runStart = WmPinger::Clock::now();
    clock.start();
    form.renameBttn->click();
    const auto runEnd = WmPinger::Clock::now();
    QTest::qWait(300);
    pinger.stop();

    const auto pings = pinger.pings();
    QVERIFY2(std::any_of(pings.begin(), pings.end(), [&](const auto& p) { return p.answered && p.sent < runStart; }),
             "the idle window answered no ping: does it take part in _NET_WM_PING?");
    // The window turns its event loop between two files, and a file takes
    // some 70 ms here: a ping waits longer than 200 ms only while a single
    // rename call takes that long itself, as on a machine under load, and
    // nothing between files may add more than 100 ms to it.
    int during = 0;
    int excused = 0;
    double longestMs = 0;
    double longestRenameMs = 0;
    for (const auto& call : fs.renames)
        longestRenameMs = std::max(longestRenameMs, msOf(call.end - call.start));
    for (const auto& ping : pings) {
        if (ping.sent < runStart || ping.sent >= runEnd)
            continue;
        ++during;
        QVERIFY2(ping.answered, "a ping sent during the run was never answered");
        const double waitedMs = msOf(ping.answeredAfter);
        longestMs = std::max(longestMs, waitedMs);
        if (waitedMs < 200)
            continue;
        const double renameMs = msOf(fs.longestRenameDuring(ping));
        QVERIFY2(waitedMs - renameMs < 100,
                 qPrintable(QStringLiteral("a ping waited %1 ms, of which the longest rename under way took %2 ms")
                                .arg(waitedMs)
                                .arg(renameMs)));
        ++excused;
    }
    qInfo("%d files renamed through gvfs, 5 ms a command: the run took %.1f s, the longest rename %.0f ms; "
          "%d pings during it, the longest answered after %.0f ms; %d waited 200 ms or more, each behind "
          "one slow rename",
          files, runMs / 1000.0, longestRenameMs, during, longestMs, excused);

    QVERIFY2(doneWhenShown >= 0, "the run showed no box");
    // The close request did not end the run, nor the program.
    QVERIFY(pinger.closeRequested());
    QVERIFY(form.isVisible());
    QVERIFY(during >= 5);
    QCOMPARE(boxes.seen().size(), 1);
    QCOMPARE(boxes.seen().first().text, QStringLiteral("Files renamed ! :-)"));

    Files after;
    for (int i = 0; i < files; ++i)
        after[quillmark::seqName("", i + 1, files, ".jpeg")] = "photo " + std::to_string(i);
    QVERIFY2(filesIn(served) == after, "the served folder does not hold the new names");
    Form1 = nullptr;
}

// gvfs's FUSE mount is an ordinary user's, on the X server.
int main(int argc, char** argv)
{
    FuseUserRun run(FuseUserRun::Display::X11);
    return run.run([&] {
        QuillmarkApplication app(argc, argv);
        GvfsFtpProgressTest test;
        return QTest::qExec(&test, argc, argv);
    });
}

#include "gvfs_ftp_progress_test.moc"
