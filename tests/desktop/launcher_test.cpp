// The program started with files as desktops start it, from what it
// installs: by GLib's launcher (`gio launch`, the code that the GTK file
// managers call) from its desktop entry, and from the context menus of a
// real Dolphin (its service menu), Nemo (its action) and pcmanfm-qt (the
// FileManager-Actions entry). In a local folder, and in network folders
// served over FTP from 127.0.0.1: one that gvfs mounted for GIO, an ftp://
// folder for Dolphin, which kio-fuse makes local. What the program was
// given is read off its process; its window is watched from outside,
// through its accessibility tree, and worked with the X server's pointer
// and keyboard; what is on disk in the served folder tells what really
// happened. Run under xvfb-run; see CMakeLists.txt.

#include "tests/desktop/harness/accessibility_reading.h"
#include "tests/desktop/harness/file_manager_session.h"
#include "tests/desktop/harness/ftp_server.h"
#include "tests/desktop/harness/fuse_device.h"
#include "tests/desktop/harness/gvfs_ftp_folder.h"
#include "tests/desktop/harness/kio_fuse_service.h"
#include "tests/desktop/harness/launched_window.h"
#include "tests/desktop/harness/test_picture.h"
#include "tests/desktop/harness/unprivileged_run.h"
#include "tests/support/folder_files.h"
#include "tests/support/poll_until.h"
#include "tests/support/process_end.h"

#include <QDir>
#include <QCoreApplication>
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

enum class Folder { Local, GvfsFtp, KioFtp };

const QString kEntryName = QStringLiteral("Rename as a numbered sequence");
// What a launcher's quoting must keep: each file manager puts a command line
// together from the paths.
const QString kOddName = QStringLiteral("photo \"9\" & #1, it's $HOME.jpg");

QStringList photoNames(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
    return names;
}

QStringList pathsIn(const QByteArray& folder, const QStringList& names)
{
    QStringList paths;
    for (const QString& name : names)
        paths << QFile::decodeName(folder) + name;
    return paths;
}

// The served folder after a run: the file listed Nth under the Nth new
// name, as it was.
Files renamedInOrder(const Files& before, const QStringList& listed)
{
    Files after;
    for (int i = 0; i < listed.size(); ++i)
        after["trip-" + std::to_string(i + 1) + ".jpeg"] = before.at(listed[i].toStdString());
    return after;
}

// A file manager that reads an entry from a file of its own kind. `name`
// is its program's, its window's class and its accessible name; the
// summary is what its status bar says of a selection. One that Debian has
// but that the test must not install is unpacked from its package.
struct FileManager {
    QString name;
    QStringList arguments;
    QString selectionSummary;
    bool unpacked;
};

}  // namespace

Q_DECLARE_METATYPE(Folder)
Q_DECLARE_METATYPE(FileManager)

class LauncherTest : public QObject {
    Q_OBJECT

public:
    LauncherTest(const QString& installed, const QString& unpacked, const QString& reader)
        : installed_(installed), unpacked_(unpacked), reader_(reader)
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void gioLaunchOfTheInstalledEntry_data();
    void gioLaunchOfTheInstalledEntry();
    void dolphinServiceMenuEntry_data();
    void dolphinServiceMenuEntry();
    void fileManagerActionEntry_data();
    void fileManagerActionEntry();

private:
    QProcessEnvironment baseEnvironment(Folder folder) const;
    std::string servedFolder() const
    {
        return QFile::encodeName(scratch_->filePath(QStringLiteral("served/"))).toStdString();
    }
    void startSession(Folder folder);
    void writePhotos(const QStringList& names);
    void awaitListThenRename(const QStringList& listed, const QByteArray& shownFolder, const QStringList& handedOver);
    void awaitSelection(const QString& program, const QStringList& files, const QString& summary);
    void chooseFromContextMenu(const QString& program, const QString& windowClass);
    void keepEvidence();

    const QString installed_;
    const QString unpacked_;
    const QString reader_;
    QProcess windowManager_;
    std::unique_ptr<QTemporaryDir> scratch_;
    std::unique_ptr<FileManagerSession> session_;
    std::unique_ptr<GvfsFtpFolder> gvfs_;
    std::unique_ptr<FtpServer> ftp_;
    std::unique_ptr<KioFuseService> kioFuse_;
    std::unique_ptr<LaunchedWindow> window_;
    Files before_;
};

// Dolphin's menus need a window manager to show; openbox is one that
// neither KDE nor GNOME brings along.
void LauncherTest::initTestCase()
{
    for (const char* tool : {"gio", "dolphin", "nemo", "openbox", "xdotool", "dbus-daemon"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is needed").arg(QLatin1String(tool))));
    QVERIFY2(QFileInfo(installed_ + QStringLiteral("/bin/quillmark")).isExecutable(),
             qPrintable(QStringLiteral("no quillmark installed in %1").arg(installed_)));
    windowManager_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QVERIFY(windowManager_.waitForStarted());
    QByteArray found;
    QVERIFY2(pollUntil(
                 [&] {
                     return runXdotool(QProcessEnvironment::systemEnvironment(),
                                       {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("openbox")},
                                       &found) ||
                            windowManager_.state() == QProcess::NotRunning;
                 },
                 10000) &&
                 windowManager_.state() == QProcess::Running,
             "openbox did not start");
}

void LauncherTest::cleanupTestCase()
{
    terminateOrKill(windowManager_, 3000);
}

void LauncherTest::init()
{
    scratch_ = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch_->isValid());
    QVERIFY(QDir().mkpath(scratch_->filePath(QStringLiteral("served"))));
}

void LauncherTest::cleanup()
{
    if (QTest::currentTestFailed())
        keepEvidence();
    window_.reset();
    // The mounts are made on the session's bus, and go before it.
    gvfs_.reset();
    kioFuse_.reset();
    ftp_.reset();
    session_.reset();
    scratch_.reset();
}

// The installed program comes first on PATH, its data first in the XDG
// folders, as after `make install PREFIX=...`. Its window and the file managers'
// give their accessibility trees to the session's accessibility bus.
QProcessEnvironment LauncherTest::baseEnvironment(Folder folder) const
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), installed_ + QStringLiteral("/bin:/usr/bin:/bin"));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), installed_ + QStringLiteral("/share:/usr/share"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    // A local folder needs none of gvfs's daemons; a gvfs folder needs its
    // FUSE daemon, but no volume monitors, which watch disks not there.
    if (folder == Folder::GvfsFtp) {
        env.insert(QStringLiteral("GVFS_REMOTE_VOLUME_MONITOR_IGNORE"), QStringLiteral("1"));
    } else {
        env.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
        env.insert(QStringLiteral("GIO_USE_VOLUME_MONITOR"), QStringLiteral("unix"));
    }
    return env;
}

void LauncherTest::startSession(Folder folder)
{
    session_ = std::make_unique<FileManagerSession>();
    QString error;
    QVERIFY2(session_->startBus(scratch_->filePath(QStringLiteral("home")), baseEnvironment(folder), &error),
             qPrintable(error));
    window_ = std::make_unique<LaunchedWindow>(reader_, session_->environment());
}

void LauncherTest::writePhotos(const QStringList& names)
{
    for (int i = 0; i < names.size(); ++i)
        QVERIFY(writeTestPicture(servedFolder() + names[i].toStdString(), QSize(40 + 8 * i, 30 + 6 * i)));
    before_ = filesIn(servedFolder());
}

// The program was given `handedOver` after "--", and its window lists the
// files in the launcher's order under the folder that it shows them in;
// then the prefix is typed and Rename clicked, and the served folder holds
// them under their new names.
void LauncherTest::awaitListThenRename(const QStringList& listed, const QByteArray& shownFolder,
                                       const QStringList& handedOver)
{
    QString fault;
    QVERIFY2(window_->awaitList(listed, &fault), qPrintable(fault));
    QCOMPARE(window_->arguments(), QStringList{QStringLiteral("--")} + handedOver);
    QCOMPARE(window_->labelReading(QStringLiteral("Current dir")), QFile::decodeName(shownFolder));
    QCOMPARE(window_->labelReading(QStringLiteral("Total files")), QString::number(listed.size()));
    QString box;
    QVERIFY2(window_->rename(QStringLiteral("trip-"), &box, &fault), qPrintable(fault));
    QCOMPARE(box, QStringLiteral("Files renamed ! :-)"));
    const Files after = filesIn(servedFolder());
    const Files expected = renamedInOrder(before_, listed);
    QVERIFY2(after == expected,
             ("the served folder holds " + describe(after) + " instead of " + describe(expected)).c_str());
}

void LauncherTest::gioLaunchOfTheInstalledEntry_data()
{
    QTest::addColumn<Folder>("folder");
    QTest::addColumn<QStringList>("files");  // in the order handed to the launcher
    const QStringList three = photoNames(3);
    QTest::newRow("three photos in a local folder") << Folder::Local << QStringList{three[2], kOddName, three[0]};
    QTest::newRow("two photos in a gvfs FTP folder") << Folder::GvfsFtp << QStringList{three[1], three[0]};
}

// As Thunar or Nautilus opens files with an application: local files as
// paths, a gvfs folder's as their URIs, which GLib turns into gvfsd-fuse's
// paths for a desktop entry that does not say it reads gvfs's URIs.
void LauncherTest::gioLaunchOfTheInstalledEntry()
{
    QFETCH(Folder, folder);
    QFETCH(QStringList, files);
    writePhotos(files);
    startSession(folder);
    if (QTest::currentTestFailed())
        return;
    QByteArray shownFolder = QByteArray::fromStdString(servedFolder());
    QStringList arguments{QStringLiteral("launch"),
                          installed_ + QStringLiteral("/share/applications/" QUILLMARK_APP_ID ".desktop")};
    if (folder == Folder::GvfsFtp) {
        gvfs_ = std::make_unique<GvfsFtpFolder>();
        QString error;
        QVERIFY2(gvfs_->start(scratch_->filePath(QStringLiteral("served")), session_->environment(), &error),
                 qPrintable(error));
        shownFolder = QFile::encodeName(gvfs_->fusePath()) + '/';
        for (const QString& name : files)
            arguments << gvfs_->uri() + name;
    } else {
        for (const QString& name : files)
            arguments << QFile::decodeName(QByteArray::fromStdString(servedFolder())) + name;
    }
    QProcess gio;
    gio.setProcessEnvironment(session_->environment());
    gio.setProcessChannelMode(QProcess::MergedChannels);
    gio.start(QStringLiteral("gio"), arguments);
    QVERIFY(gio.waitForFinished(30000));
    QVERIFY2(gio.exitCode() == 0, gio.readAll().constData());
    awaitListThenRename(files, shownFolder, pathsIn(shownFolder, files));
}

void LauncherTest::dolphinServiceMenuEntry_data()
{
    QTest::addColumn<Folder>("folder");
    QTest::addColumn<QStringList>("files");  // as Dolphin shows them, sorted by name
    QTest::newRow("three photos in a local folder") << Folder::Local << (photoNames(2) << kOddName);
    QTest::newRow("two photos in an ftp:// folder") << Folder::KioFtp << photoNames(2);
}

// The files are selected in Dolphin (as --select does it), the context
// menu opened with the Menu key, and the entry clicked. Dolphin hands
// over the selection in its own order, ftp:// URLs as they are: the window
// lists them under kio-fuse's paths.
void LauncherTest::dolphinServiceMenuEntry()
{
    QFETCH(Folder, folder);
    QFETCH(QStringList, files);
    writePhotos(files);
    startSession(folder);
    if (QTest::currentTestFailed())
        return;
    QStringList urls;
    if (folder == Folder::KioFtp) {
        QString error;
        kioFuse_ = std::make_unique<KioFuseService>();
        QVERIFY2(kioFuse_->start(session_->environment(), &error), qPrintable(error));
        ftp_ = std::make_unique<FtpServer>();
        QVERIFY2(ftp_->start(scratch_->filePath(QStringLiteral("served")), session_->environment(), &error),
                 qPrintable(error));
        for (const QString& name : files)
            urls << QStringLiteral("ftp://127.0.0.1:%1/%2").arg(ftp_->port()).arg(name);
    } else {
        for (const QString& name : files)
            urls << QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(servedFolder())) + name).toString();
    }
    QString error;
    QVERIFY2(session_->startProgram(QStringLiteral("dolphin"), QStringList{QStringLiteral("--select")} + urls, &error),
             qPrintable(error));
    awaitSelection(QStringLiteral("dolphin"), files, QString());
    if (QTest::currentTestFailed())
        return;
    chooseFromContextMenu(QStringLiteral("dolphin"), QStringLiteral("dolphin"));
    if (QTest::currentTestFailed())
        return;
    QString fault;
    QVERIFY2(window_->awaitList(files, &fault), qPrintable(fault));
    QByteArray shownFolder = QByteArray::fromStdString(servedFolder());
    if (folder == Folder::KioFtp) {
        const QStringList mounts = kioFuse_->mountFolders();
        QCOMPARE(mounts.size(), 1);
        shownFolder = QFile::encodeName(mounts.first()) + "/ftp/127.0.0.1:" + QByteArray::number(ftp_->port()) + '/';
    }
    awaitListThenRename(files, shownFolder, folder == Folder::KioFtp ? urls : pathsIn(shownFolder, files));
}

// Until `program` shows every one of `files` selected, by its own word: a
// node of that name in the selected state, or its status bar's count.
void LauncherTest::awaitSelection(const QString& program, const QStringList& files, const QString& summary)
{
    QString fault;
    QStringList shownSelected;
    const bool allSelected = pollUntil(
        [&] {
            shownSelected.clear();
            bool counted = false;
            forEachAccessible(
                readAccessibilityTree(reader_, program, session_->environment(), &fault), [&](const QJsonObject& node) {
                    const QString name = node[QStringLiteral("name")].toString();
                    counted = counted ||
                              (!summary.isEmpty() && (name.startsWith(summary) ||
                                                      node[QStringLiteral("text")].toString().startsWith(summary)));
                    if (node[QStringLiteral("selected")].toBool() && files.contains(name) &&
                        !shownSelected.contains(name))
                        shownSelected << name;
                });
            return counted || shownSelected.size() == files.size();
        },
        // Only a bound for a file manager that never shows them: a KDE
        // program in a fresh home builds its service cache first, and lists
        // an FTP folder through a worker process, each of them slow on a
        // machine that other tests keep busy.
        90000);
    QVERIFY2(allSelected, qPrintable(QStringLiteral("%1 shows '%2' selected %3")
                                         .arg(program, shownSelected.join(QStringLiteral("', '")), fault)));
}

// The Menu key opens the menu of the selection in the window of `program`,
// and Down goes from entry to entry until the entry has the focus, as a
// screen reader tells it; Return chooses it.
void LauncherTest::chooseFromContextMenu(const QString& program, const QString& windowClass)
{
    const auto env = session_->environment();
    QString fault;
    AccessibleFocusWatch focus;
    QVERIFY2(focus.start(reader_, program, env, &fault), qPrintable(fault));
    QByteArray window;
    QVERIFY(runXdotool(
        env, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"), windowClass},
        &window));
    QVERIFY(runXdotool(env, {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                             QString::fromLatin1(window.split('\n').first())}));
    QVERIFY(runXdotool(env, {QStringLiteral("key"), QStringLiteral("Menu")}));
    QStringList passed;
    for (int step = 0; step < 40 && !passed.contains(kEntryName); ++step) {
        QVERIFY(runXdotool(env, {QStringLiteral("key"), QStringLiteral("Down")}));
        const QJsonObject focused = focus.next(3000);
        if (focused[QStringLiteral("role")].toString() == QLatin1String("menu item"))
            passed << focused[QStringLiteral("name")].toString();
    }
    QVERIFY2(passed.contains(kEntryName), qPrintable(QStringLiteral("the context menu of %1 goes through '%2'")
                                                         .arg(program, passed.join(QStringLiteral("', '")))));
    QVERIFY(runXdotool(env, {QStringLiteral("key"), QStringLiteral("Return")}));
}

void LauncherTest::fileManagerActionEntry_data()
{
    QTest::addColumn<FileManager>("fileManager");
    QTest::newRow("Nemo, its action file") << FileManager{
        QStringLiteral("nemo"), {QStringLiteral("--no-desktop")}, QStringLiteral("%1 items selected"), false};
    QTest::newRow("pcmanfm-qt, the FileManager-Actions file")
        << FileManager{QStringLiteral("pcmanfm-qt"), {}, QStringLiteral("%1 item(s) selected"), true};
}

// The entry that another file manager's own kind of file gives it, in a
// local folder: the files selected with Ctrl+A, the entry chosen from the
// context menu. They hand over local paths in their own order.
void LauncherTest::fileManagerActionEntry()
{
    QFETCH(FileManager, fileManager);
    const QStringList files = photoNames(2) << kOddName;
    writePhotos(files);
    startSession(Folder::Local);
    if (QTest::currentTestFailed())
        return;
    QString program = fileManager.name;
    QStringList arguments = fileManager.arguments << scratch_->filePath(QStringLiteral("served"));
    if (fileManager.unpacked) {
        arguments.prepend(unpacked_ + QStringLiteral("/usr/bin/") + fileManager.name);
        arguments.prepend(QStringLiteral("LD_LIBRARY_PATH=") + unpacked_ +
                          QStringLiteral("/usr/lib/" QUILLMARK_MULTIARCH));
        program = QStringLiteral("/usr/bin/env");
    }
    QString error;
    QVERIFY2(session_->startProgram(program, arguments, &error), qPrintable(error));
    QByteArray window;
    QVERIFY2(pollUntil(
                 [&] {
                     return runXdotool(session_->environment(),
                                       {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--class"), fileManager.name},
                                       &window);
                 },
                 30000),
             "the file manager's window did not show");
    QVERIFY(runXdotool(
        session_->environment(),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::fromLatin1(window.split('\n').first()),
         QStringLiteral("sleep"), QStringLiteral("1"), QStringLiteral("key"), QStringLiteral("ctrl+a")}));
    awaitSelection(fileManager.name, files, fileManager.selectionSummary.arg(files.size()));
    if (QTest::currentTestFailed())
        return;
    chooseFromContextMenu(fileManager.name, fileManager.name);
    if (QTest::currentTestFailed())
        return;
    const QByteArray shownFolder = QByteArray::fromStdString(servedFolder());
    awaitListThenRename(files, shownFolder, pathsIn(shownFolder, files));
}

// The session's logs, beside the test's own log.
void LauncherTest::keepEvidence()
{
    const QString keep = qEnvironmentVariable("QUILLMARK_KEEP_FOLDER");
    if (keep.isEmpty() || !session_)
        return;
    const QString stem = QDir(keep).filePath(
        QStringLiteral("launcher_test-%1-%2")
            .arg(QString::fromLatin1(QTest::currentTestFunction()), QString::fromLatin1(QTest::currentDataTag()))
            .replace(QLatin1Char(' '), QLatin1Char('_')));
    QFile log(stem + QStringLiteral(".log"));
    if (log.open(QIODevice::WriteOnly))
        log.write(session_->log());
}

// gvfs's and kio-fuse's FUSE mounts are made through fusermount3 only by an
// ordinary user, as on a desktop; so as root the test runs as nobody, with
// copies of the installed program, the reader and the display's key.
int main(int argc, char** argv)
{
    QString error;
    if (::geteuid() == 0 && !openFuseDeviceToAllUsers(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const char* display = std::getenv("DISPLAY");
    if (!display) {
        std::fprintf(stderr, "no DISPLAY: run under xvfb-run\n");
        return 1;
    }
    const std::string displayName = display;
    UnprivilegedRun run;
    const std::string installed = run.handOverFolder(QUILLMARK_INSTALLED);
    const std::string unpacked = run.handOverFolder(QUILLMARK_UNPACKED_FILE_MANAGERS);
    const std::string reader = run.handOver(ATSPI_READER);
    if (installed.empty() || unpacked.empty() || reader.empty()) {
        std::fprintf(stderr, "cannot copy %s and %s for the test user\n", QUILLMARK_INSTALLED, ATSPI_READER);
        return 1;
    }
    std::error_code ignored;
    // The copy becomes the test user's, as after that user's own install,
    // which makes the service menu executable: KIO refuses it otherwise.
    std::filesystem::permissions(
        installed + "/share/kio/servicemenus/" QUILLMARK_APP_ID ".desktop",
        std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
        std::filesystem::perm_options::add, ignored);
    std::string key;
    if (const char* xauthority = std::getenv("XAUTHORITY"))
        key = run.handOver(xauthority);
    return run.run([&] {
        ::setenv("DISPLAY", displayName.c_str(), 1);
        if (!key.empty())
            ::setenv("XAUTHORITY", key.c_str(), 1);
        ::setenv("QUILLMARK_KEEP_FOLDER", run.keepFolder().c_str(), 1);
        QCoreApplication app(argc, argv);
        LauncherTest test(QString::fromStdString(installed), QString::fromStdString(unpacked),
                          QString::fromStdString(reader));
        return QTest::qExec(&test, argc, argv);
    });
}

#include "launcher_test.moc"
