// The program started with files as desktops start it, from what it
// installs: by GLib's launcher (`gio launch`, the code that the GTK file
// managers call) from its desktop entry, and from the context menus of a
// real Dolphin (its service menu), Nemo (its action), Thunar (its Send To
// entry), and PCManFM, pcmanfm-qt and Caja with caja-actions (the
// FileManager-Actions entry). In a local folder, and in network folders
// served over FTP from 127.0.0.1: one that gvfs mounted for GIO, an ftp://
// folder for Dolphin, which kio-fuse makes local. What the program was
// given is read off its process; its window is watched from outside,
// through its accessibility tree, and worked with the X server's pointer
// and keyboard; what is on disk in the served folder tells what really
// happened. After each, the session's mimeapps.list holds nothing of the
// program and photos still open with the viewer. Run under xvfb-run; see
// CMakeLists.txt.

#include "tests/desktop/harness/accessibility_reading.h"
#include "tests/desktop/harness/file_manager_session.h"
#include "tests/desktop/harness/ftp_server.h"
#include "tests/desktop/harness/gvfs_ftp_folder.h"
#include "tests/desktop/harness/kio_fuse_service.h"
#include "tests/desktop/harness/launched_window.h"
#include "tests/desktop/harness/test_picture.h"
#include "tests/support/folder_files.h"
#include "tests/support/fuse_user_run.h"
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
// A name that is not UTF-8 ("été à Brest.jpg" in Latin-1), by the words
// that the window shows for it: its bytes as Latin-1.
const QByteArray kNotUtf8Bytes = QByteArrayLiteral("\xe9t\xe9 \xe0 Brest.jpg");
const QString kNotUtf8Name = QString::fromLatin1(kNotUtf8Bytes);

// A name's bytes on the disk, from the words that the window shows.
QByteArray bytesOf(const QString& name)
{
    return name == kNotUtf8Name ? kNotUtf8Bytes : name.toUtf8();
}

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
        paths << QFile::decodeName(folder + bytesOf(name));
    return paths;
}

// The served folder after a run: the file listed Nth under the Nth new
// name, as it was.
Files renamedInOrder(const Files& before, const QStringList& listed)
{
    Files after;
    for (int i = 0; i < listed.size(); ++i)
        after["trip-" + std::to_string(i + 1) + ".jpeg"] = before.at(bytesOf(listed[i]).toStdString());
    return after;
}

// A file manager that reads an entry from a file of its own kind. `name`
// is its program's, its window's class and its accessible name; the
// summary is what its status bar says of a selection; `submenu` the item
// of its context menu that holds the entry, empty where the menu itself
// does. One that Debian has but that the test must not install is unpacked
// from its package, and given `environment` (NAME=VALUE, where %1 is the
// unpacked root) and, where it reads its data from a folder of /usr/share
// that it was built with, that folder, lent to it there.
struct FileManager {
    QString name;
    QStringList arguments;
    QString selectionSummary;
    bool unpacked;
    QString submenu = QString();
    QStringList environment = QStringList();
    QString lentFolder = QString();
};

// The viewer's entry, unpacked beside the program: what photos open with.
const QString kViewerEntry = QStringLiteral("org.xfce.ristretto.desktop");

}  // namespace

Q_DECLARE_METATYPE(Folder)
Q_DECLARE_METATYPE(FileManager)

class LauncherTest : public QObject {
    Q_OBJECT

public:
    LauncherTest(const QString& installed, const QString& unpacked, const QString& viewer, const QString& reader)
        : installed_(installed), unpacked_(unpacked), viewer_(viewer), reader_(reader)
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
    void chooseFromContextMenu(const QString& program, const QString& windowClass,
                               const QString& submenu = QString());
    void verifyNoAssociation();
    void keepEvidence();

    const QString installed_;
    const QString unpacked_;
    const QString viewer_;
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
    for (const char* tool : {"gio", "dolphin", "nemo", "thunar", "pcmanfm", "bwrap", "openbox", "xdotool", "dbus-daemon"})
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
// folders, as after `make install PREFIX=...`; the viewer's come next, so
// that it is what photos open with, as on a desktop that has one and no
// default set. Its window and the file managers' give their accessibility
// trees to the session's accessibility bus.
QProcessEnvironment LauncherTest::baseEnvironment(Folder folder) const
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), installed_ + QStringLiteral("/bin:") + viewer_ +
                                           QStringLiteral("/usr/bin:/usr/bin:/bin"));
    env.insert(QStringLiteral("XDG_DATA_DIRS"),
               installed_ + QStringLiteral("/share:") + viewer_ + QStringLiteral("/usr/share:/usr/share"));
    // GTK 2 (PCManFM) puts its accessibility tree on the bus only with these.
    env.remove(QStringLiteral("NO_AT_BRIDGE"));
    env.insert(QStringLiteral("GTK_MODULES"), QStringLiteral("gail:atk-bridge"));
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
        QVERIFY(writeTestPicture(servedFolder() + bytesOf(names[i]).toStdString(), QSize(40 + 8 * i, 30 + 6 * i)));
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
    verifyNoAssociation();
}

// A route into the program must leave what a double click opens as it
// was: GLib records a program that opened a type in mimeapps.list's
// [Added Associations], and where no default is set, that makes it the
// default.
void LauncherTest::verifyNoAssociation()
{
    const auto env = session_->environment();
    QFile list(QDir(env.value(QStringLiteral("XDG_CONFIG_HOME"))).filePath(QStringLiteral("mimeapps.list")));
    if (list.open(QIODevice::ReadOnly)) {
        const QByteArray text = list.readAll();
        QVERIFY2(!text.contains(QUILLMARK_APP_ID), ("mimeapps.list holds\n" + text).constData());
    }
    QProcess gio;
    gio.setProcessEnvironment(env);
    gio.setProcessChannelMode(QProcess::MergedChannels);
    gio.start(QStringLiteral("gio"), {QStringLiteral("mime"), QStringLiteral("image/jpeg")});
    QVERIFY(gio.waitForFinished(30000));
    const QString answer = QString::fromUtf8(gio.readAll());
    const QString opener = answer.section(QLatin1Char('\n'), 0, 0).section(QStringLiteral(": "), 1);
    QVERIFY2(opener == kViewerEntry, qPrintable(QStringLiteral("gio mime image/jpeg says: %1").arg(answer)));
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

namespace {

// Where the focus rests once a key's events are all in: GTK tells of a
// submenu's item and of the submenu itself, one after the other, and of
// the menu as it opens. Empty if nothing took the focus.
QJsonObject settledFocus(AccessibleFocusWatch& focus)
{
    QJsonObject last = focus.next(3000);
    for (QJsonObject more = focus.next(400); !more.isEmpty(); more = focus.next(400))
        last = more;
    return last;
}

// bwrap's arguments that run a program with the unpacked `folder` of
// /usr/share in its place there, where the program looks for it, and the
// rest of the machine as it is: in a mount namespace of the program's own,
// /usr/share becomes a folder in memory that holds the machine's entries
// and the unpacked one.
QStringList lendingArguments(const QString& unpacked, const QString& folder)
{
    QStringList arguments{QStringLiteral("--dev-bind"), QStringLiteral("/"), QStringLiteral("/"),
                          QStringLiteral("--tmpfs"), QStringLiteral("/usr/share")};
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share")) {
        const QString path = QString::fromStdString(entry.path().string());
        if (entry.path().filename() == folder.toStdString())
            continue;
        if (entry.is_symlink())
            arguments << QStringLiteral("--symlink") << QString::fromStdString(read_symlink(entry.path()).string())
                      << path;
        else
            arguments << QStringLiteral("--bind") << path << path;
    }
    return arguments << QStringLiteral("--ro-bind") << unpacked + QStringLiteral("/usr/share/") + folder
                     << QStringLiteral("/usr/share/") + folder << QStringLiteral("--");
}

}  // namespace

// The Menu key opens the menu of the selection in the window of `program`,
// and Down goes from item to item until the entry has the focus, as a
// screen reader tells it; Return chooses it. An entry in a submenu is
// reached the same way once Right has opened the submenu, which focuses
// its first item.
void LauncherTest::chooseFromContextMenu(const QString& program, const QString& windowClass, const QString& submenu)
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
    QStringList passed;
    const auto press = [&](const char* key) {
        QVERIFY(runXdotool(env, {QStringLiteral("key"), QLatin1String(key)}));
        passed << settledFocus(focus)[QStringLiteral("name")].toString();
    };
    const auto goDownTo = [&](const QString& name) {
        for (int step = 0; step < 40 && passed.constLast() != name; ++step)
            press("Down");
        QVERIFY2(passed.constLast() == name, qPrintable(QStringLiteral("the context menu of %1 goes through '%2'")
                                                            .arg(program, passed.join(QStringLiteral("', '")))));
    };
    press("Menu");
    if (!submenu.isEmpty()) {
        goDownTo(submenu);
        if (QTest::currentTestFailed())
            return;
        press("Right");
    }
    goDownTo(kEntryName);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(runXdotool(env, {QStringLiteral("key"), QStringLiteral("Return")}));
}

void LauncherTest::fileManagerActionEntry_data()
{
    QTest::addColumn<FileManager>("fileManager");
    QTest::addColumn<QStringList>("files");  // in the order that the file manager hands them over
    const QStringList three = photoNames(2) << kOddName;
    QTest::newRow("Nemo, its action file")
        << FileManager{QStringLiteral("nemo"), {QStringLiteral("--no-desktop")}, QStringLiteral("%1 items selected"),
                       false}
        << three;
    QTest::newRow("pcmanfm-qt, the FileManager-Actions file")
        << FileManager{QStringLiteral("pcmanfm-qt"), {}, QStringLiteral("%1 item(s) selected"), true} << three;
    // libfm reads that file through its module package, libfm-modules.
    QTest::newRow("PCManFM, the FileManager-Actions file")
        << FileManager{QStringLiteral("pcmanfm"), {QStringLiteral("--no-desktop")},
                       QStringLiteral("%1 items selected"), false}
        << three;
    // Thunar shows a name that is not UTF-8 with its bytes replaced, sorts
    // it by those words, and hands over its bytes.
    QTest::newRow("Thunar, its Send To entry")
        << FileManager{QStringLiteral("thunar"), {}, QStringLiteral("Selection: %1 files"), false,
                       QStringLiteral("Send To")}
        << (photoNames(1) << kOddName << kNotUtf8Name);
    // caja-actions puts its entries in a submenu of its own unless its
    // user turns that off. Caja is unpacked, its schemas compiled beside
    // it, its menus' definitions lent to it in /usr/share/caja; caja-actions,
    // installed, is the extension it loads.
    QTest::newRow("Caja, the FileManager-Actions file through caja-actions")
        << FileManager{QStringLiteral("caja"),
                       {QStringLiteral("--no-desktop")},
                       QStringLiteral("%1 items selected"),
                       true,
                       QStringLiteral("Caja-Actions actions"),
                       {QStringLiteral("GSETTINGS_SCHEMA_DIR=%1/usr/share/glib-2.0/schemas"),
                        QStringLiteral("GSETTINGS_BACKEND=memory")},
                       QStringLiteral("caja")}
        << three;
}

// The entry that another file manager's own kind of file gives it, in a
// local folder: the files selected with Ctrl+A, the entry chosen from the
// context menu. They hand over local paths in their own order.
void LauncherTest::fileManagerActionEntry()
{
    QFETCH(FileManager, fileManager);
    QFETCH(QStringList, files);
    writePhotos(files);
    startSession(Folder::Local);
    if (QTest::currentTestFailed())
        return;
    QString program = fileManager.name;
    QStringList arguments = fileManager.arguments << scratch_->filePath(QStringLiteral("served"));
    if (fileManager.unpacked) {
        arguments.prepend(unpacked_ + QStringLiteral("/usr/bin/") + fileManager.name);
        for (const QString& variable : fileManager.environment)
            arguments.prepend(variable.arg(unpacked_));
        arguments.prepend(QStringLiteral("LD_LIBRARY_PATH=") + unpacked_ +
                          QStringLiteral("/usr/lib/" QUILLMARK_MULTIARCH));
        program = QStringLiteral("/usr/bin/env");
        if (!fileManager.lentFolder.isEmpty()) {
            arguments = lendingArguments(unpacked_, fileManager.lentFolder) << program << arguments;
            program = QStringLiteral("bwrap");
        }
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
    chooseFromContextMenu(fileManager.name, fileManager.name, fileManager.submenu);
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

// gvfs's and kio-fuse's FUSE mounts are an ordinary user's, on the X
// server, with copies of the installed program and the reader.
int main(int argc, char** argv)
{
    FuseUserRun run(FuseUserRun::Display::X11);
    if (!run.ready())
        return 1;
    const std::string installed = run.unprivileged().handOverFolder(QUILLMARK_INSTALLED);
    const std::string unpacked = run.unprivileged().handOverFolder(QUILLMARK_UNPACKED_FILE_MANAGERS);
    const std::string viewer = run.unprivileged().handOverFolder(QUILLMARK_UNPACKED_VIEWER);
    const std::string reader = run.unprivileged().handOver(ATSPI_READER);
    if (installed.empty() || unpacked.empty() || viewer.empty() || reader.empty()) {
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
    return run.run([&] {
        ::setenv("QUILLMARK_KEEP_FOLDER", run.keepFolder().c_str(), 1);
        QCoreApplication app(argc, argv);
        LauncherTest test(QString::fromStdString(installed), QString::fromStdString(unpacked),
                          QString::fromStdString(viewer), QString::fromStdString(reader));
        return QTest::qExec(&test, argc, argv);
    });
}

#include "launcher_test.moc"
