// The whole program as a native Wayland client, on a private headless sway,
// with files dragged onto its list out of real file managers that run as
// native Wayland clients too: Thunar (GTK 3) and Nautilus (GTK 4). The
// pointer is a virtual one of our own client; see wl_virtual_pointer.c.
//
// Started as root, as CI starts it, the test runs as nobody: sway refuses
// root. See tests/support/unprivileged_run.h.
//
// One folder is a network one: served over FTP on this machine and mounted
// by gvfs in the file manager's session, as photos on a NAS or a phone
// reach programs on GNOME-family desktops, through gvfsd-fuse's path.

#include "app/controls/access_label.h"
#include "app/controls/bitmap_button.h"
#include "app/controls/file_list_view.h"
#include "app/display/display_text.h"
#include "app/window/main.h"
#include "app/window/quillmark_application.h"
#include "tests/desktop/harness/accessibility_reading.h"
#include "tests/desktop/harness/drop_watcher.h"
#include "tests/desktop/harness/file_manager_session.h"
#include "tests/desktop/harness/file_state.h"
#include "tests/desktop/harness/gvfs_ftp_folder.h"
#include "tests/desktop/harness/sway_session.h"
#include "tests/desktop/harness/test_picture.h"
#include "tests/desktop/harness/virtual_pointer.h"
#include "tests/support/fuse_device.h"
#include "tests/support/message_box_catcher.h"
#include "tests/support/unprivileged_run.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// File names as bytes: a space and '%' (and '&', '#'), one that is not
// UTF-8, and two whose numbers a file manager compares as numbers.
const std::string kOddName = "a b & c #1 %.jpg";
const std::string kPhoto9 = "photo 9.jpg";
const std::string kPhoto10 = "photo 10.jpg";
const std::string kPlainName = "plain.jpg";
const std::string kLatin1Name = "\xe9t\xe9 \xff.jpg";

const std::map<std::string, QSize> kPictures = {{kOddName, QSize(80, 60)},
                                                {kPhoto9, QSize(60, 80)},
                                                {kPhoto10, QSize(100, 100)},
                                                {kPlainName, QSize(120, 40)},
                                                {kLatin1Name, QSize(40, 120)}};

// The order in which both file managers show them, sorted by name as they
// are by default: numbers by their value, so 9 before 10, and the name that
// is not UTF-8 last, since it is shown with U+FFFD in place of its bad bytes.
// It is not the byte order, so a list that is sorted after the drop shows.
const std::vector<std::string> kShownOrder = {kOddName, kPhoto9, kPhoto10, kPlainName, kLatin1Name};

const QSize kOutput(1920, 1080);
// The file manager at the output's top left, the program's window to its
// right: a drag crosses from one to the other.
const QRect kFileManagerPlace(0, 0, 800, 600);
const QPoint kWindowPlace(960, 100);

// Where the folder that the file manager shows comes from.
enum class Folder {
    Local,    // a folder of this machine, shown as it is
    GvfsFtp,  // that folder served over FTP, shown through gvfsd-fuse's path
};

// One way that users drop files, a row of the table: a file manager, how it
// is started, and places in its window (at kFileManagerPlace, with its
// default icon view) where a rubber band takes in every file and where a
// file to start the drag on is; the files in the folder, all of them
// dragged; and what Rename then meets.
//
// Before the drag, the selection is read off the file manager's
// accessibility tree: the summary it shows, in the session's locale,
// `selectionSummary` with the count in place of %1. Where the tree tells
// where each file is drawn (`filesInTree`: a GTK 4 program gives places in
// its window), the drag starts on the second file's cell as the tree
// places it, not on `dragFrom`.
struct DropSource {
    QString program;
    QString appId;
    std::vector<std::pair<QString, QString>> variables;
    QPoint bandFrom;
    QPoint bandTo;
    QPoint dragFrom;
    Qt::DropActions offered;
    QString accessibleName;
    QString selectionSummary;
    bool filesInTree = false;
    Folder folder = Folder::Local;
    std::vector<std::string> files = kShownOrder;  // in the file manager's order
    // A new name that another device takes in the folder after the drop,
    // before Rename; empty for none.
    std::string nameTaken{};
    // What Rename tells: the failures' report, or the notice when empty.
    QString report{};
};

// The photo that the name taken stands for: a size no dropped file has.
const QSize kTakenPicture(30, 30);

QString fileNameSafe(QString tag)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]+"));
    return tag.replace(unsafe, QStringLiteral("_"));
}

}  // namespace

Q_DECLARE_METATYPE(DropSource)

class WaylandDropTest : public QObject {
    Q_OBJECT

public:
    // `fuseFault` tells why FUSE cannot be had, when it cannot: the rows
    // of a gvfs folder then fail with it.
    WaylandDropTest(SwaySession& sway, QString pointerProgram, QString reader, QString keepFolder, QString fuseFault)
        : sway_(sway),
          pointerProgram_(std::move(pointerProgram)),
          reader_(std::move(reader)),
          keepFolder_(std::move(keepFolder)),
          fuseFault_(std::move(fuseFault))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dropThenRename_data();
    void dropThenRename();

private:
    QProcessEnvironment sessionEnvironment() const;
    void writePictures(const DropSource& source);
    std::map<std::string, FileState> photoStates(const DropSource& source) const;
    // Where the files are on disk, and the folder the file manager shows
    // them in, which is the one the drop names: the same for a local folder.
    std::string folder() const { return QFile::encodeName(photos_->path()).toStdString() + "/"; }
    std::string shownFolder() const { return shownFolder_; }
    QProcessEnvironment fileManagerEnvironment(const DropSource& source) const;
    bool serveFolder(const DropSource& source, QString* error);
    void showWindow();
    void startFileManager(const DropSource& source);
    void selectAllWithRubberBand(const DropSource& source);
    // Waits for the file manager to show every file selected; gives where
    // the drag starts.
    void checkSelection(const DropSource& source, QPoint* dragFrom);
    void dragOntoList(QPoint from);
    void checkListInShownOrder(const DropSource& source);
    std::optional<FileState> takeName(const DropSource& source);
    void renameWithButton(const DropSource& source);
    void checkRenamedOnDisk(const DropSource& source, const std::map<std::string, FileState>& before,
                            const std::optional<FileState>& taken);
    MessageBoxCatcher::Answer clickOk();
    QPoint onScreen(QWidget* widget) const { return onScreen(widget, windowPlace_); }
    static QPoint onScreen(QWidget* widget, QRect windowPlace);
    void keepEvidence();

    SwaySession& sway_;
    const QString pointerProgram_;
    const QString reader_;
    const QString keepFolder_;
    const QString fuseFault_;
    QRect windowPlace_;
    std::string shownFolder_;
    std::unique_ptr<QTemporaryDir> photos_;
    std::unique_ptr<QTemporaryDir> scratch_;
    std::unique_ptr<FileManagerSession> fileManager_;
    std::unique_ptr<GvfsFtpFolder> ftp_;
    VirtualPointer pointer_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<DropWatcher> drops_;
};

// What every client of the session gets: the display; none of the
// accessibility bus, which would start a bus of its own; and one locale,
// the one that the order in kShownOrder is for.
QProcessEnvironment WaylandDropTest::sessionEnvironment() const
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), sway_.waylandDisplay());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), sway_.runtimeDir());
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    env.insert(QStringLiteral("GTK_A11Y"), QStringLiteral("none"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LC_ALL"));
    return env;
}

void WaylandDropTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
    for (const char* tool : {"swaymsg", "grim", "dbus-daemon"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is needed").arg(QLatin1String(tool))));
    QString error;
    auto env = sessionEnvironment();
    env.insert(QStringLiteral("QUILLMARK_LAYOUT_SIZE"),
               QStringLiteral("%1x%2").arg(kOutput.width()).arg(kOutput.height()));
    QVERIFY2(pointer_.start(pointerProgram_, env, &error), qPrintable(error));
}

void WaylandDropTest::init()
{
    scratch_ = std::make_unique<QTemporaryDir>();
    photos_ = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch_->isValid() && photos_->isValid());
    showWindow();
}

void WaylandDropTest::cleanup()
{
    if (QTest::currentTestFailed())
        keepEvidence();
    // The mount is made on the file manager's bus, and goes first.
    ftp_.reset();
    fileManager_.reset();
    drops_.reset();
    form_.reset();
    Form1 = nullptr;
    // By the names' bytes: QTemporaryDir would miss the one that is not UTF-8.
    std::error_code ignored;
    std::filesystem::remove_all(folder(), ignored);
    photos_.reset();
    scratch_.reset();
}

void WaylandDropTest::writePictures(const DropSource& source)
{
    for (const auto& name : source.files)
        QVERIFY(writeTestPicture(folder() + name, kPictures.at(name)));
}

std::map<std::string, FileState> WaylandDropTest::photoStates(const DropSource& source) const
{
    std::map<std::string, FileState> states;
    for (const auto& name : source.files)
        if (const auto state = stateOf(folder() + name))
            states.emplace(name, *state);
    return states;
}

// The compositor, not the window, chooses where a Wayland window goes; the
// test asks it for a place, at the window's own size.
void WaylandDropTest::showWindow()
{
    form_ = std::make_unique<TForm1>();
    Form1 = form_.get();
    drops_ = std::make_unique<DropWatcher>(form_.get());
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    const QString appId = QGuiApplication::desktopFileName();
    QTRY_VERIFY_WITH_TIMEOUT(sway_.windowRect(appId).has_value(), 10000);
    windowPlace_ = QRect(kWindowPlace, sway_.windowRect(appId)->size());
    QVERIFY2(sway_.placeWindow(appId, windowPlace_), "the window did not go where it was put");
}

// GDK would pick X11 where both are there. The file manager puts its
// accessibility tree on the accessibility bus, which its own session bus
// starts for it. A local folder gets no gvfs:
// its daemons, volume monitors and FUSE mount would be more processes and
// more state, and are not the drop's. A gvfs folder gets gvfs with its
// FUSE daemon, but no volume monitors: mounts are gvfsd's, and the
// monitors watch disks and phones that are not there. The bus passes these
// variables on to whatever it starts.
QProcessEnvironment WaylandDropTest::fileManagerEnvironment(const DropSource& source) const
{
    auto env = sessionEnvironment();
    env.remove(QStringLiteral("NO_AT_BRIDGE"));
    env.remove(QStringLiteral("GTK_A11Y"));
    env.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
    switch (source.folder) {
    case Folder::Local:
        env.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
        env.insert(QStringLiteral("GIO_USE_VOLUME_MONITOR"), QStringLiteral("unix"));
        env.insert(QStringLiteral("GVFS_DISABLE_FUSE"), QStringLiteral("1"));
        break;
    case Folder::GvfsFtp:
        env.insert(QStringLiteral("GVFS_REMOTE_VOLUME_MONITOR_IGNORE"), QStringLiteral("1"));
        break;
    }
    for (const auto& [name, value] : source.variables)
        env.insert(name, value);
    return env;
}

// Makes the folder that the file manager is to show, on its session bus.
bool WaylandDropTest::serveFolder(const DropSource& source, QString* error)
{
    switch (source.folder) {
    case Folder::Local:
        shownFolder_ = folder();
        return true;
    case Folder::GvfsFtp:
        if (!fuseFault_.isEmpty()) {
            *error = fuseFault_;
            return false;
        }
        ftp_ = std::make_unique<GvfsFtpFolder>();
        if (!ftp_->start(photos_->path(), fileManager_->environment(), error))
            return false;
        shownFolder_ = QFile::encodeName(ftp_->fusePath()).toStdString() + "/";
        return true;
    }
    *error = QStringLiteral("no such kind of folder");
    return false;
}

void WaylandDropTest::startFileManager(const DropSource& source)
{
    if (QStandardPaths::findExecutable(source.program).isEmpty())
        QFAIL(qPrintable(QStringLiteral("%1 is needed").arg(source.program)));
    fileManager_ = std::make_unique<FileManagerSession>();
    QString error;
    QVERIFY2(fileManager_->startBus(scratch_->filePath(QStringLiteral("home")), fileManagerEnvironment(source),
                                    &error),
             qPrintable(error));
    QVERIFY2(serveFolder(source, &error), qPrintable(error));
    QVERIFY2(fileManager_->startProgram(source.program, {QFile::decodeName(QByteArray::fromStdString(shownFolder_))},
                                        &error),
             qPrintable(error));
    QVERIFY2(sway_.placeWindow(source.appId, kFileManagerPlace),
             qPrintable(source.program + QStringLiteral("'s window did not show where it was put")));
    // It lists the folder on its own time once its window is up: the file
    // that the drag starts on is drawn when it shows otherwise than the
    // empty place where the rubber band starts.
    const QPoint origin = kFileManagerPlace.topLeft();
    QTRY_VERIFY_WITH_TIMEOUT(sway_.colourAt(origin + source.dragFrom) != sway_.colourAt(origin + source.bandFrom),
                             15000);
    QTest::qWait(300);  // for the rest of the row, which follows in the same pass
}

// As a hand does it: from empty space below and right of the files, up and
// left past the first one.
void WaylandDropTest::selectAllWithRubberBand(const DropSource& source)
{
    const QPoint origin = kFileManagerPlace.topLeft();
    QVERIFY2(pointer_.drag(origin + source.bandFrom, origin + source.bandTo, 12), qPrintable(pointer_.error()));
    QTest::qWait(200);
}

void WaylandDropTest::checkSelection(const DropSource& source, QPoint* dragFrom)
{
    const QString summary = source.selectionSummary.arg(source.files.size());
    const QString secondFile = QString::fromUtf8(source.files.at(1).data(),
                                                 static_cast<qsizetype>(source.files.at(1).size()));
    QStringList shown;
    QString fault;
    bool selected = false;
    std::optional<QPoint> secondCell;
    const QDeadlineTimer deadline(10000);
    do {
        const QJsonObject tree =
            readAccessibilityTree(reader_, source.accessibleName, fileManager_->environment(), &fault);
        selected = false;
        shown.clear();
        secondCell.reset();
        forEachAccessible(tree, [&](const QJsonObject& node) {
            const QString name = node[QStringLiteral("name")].toString();
            if (name.contains(QLatin1String("select"), Qt::CaseInsensitive) &&
                node[QStringLiteral("role")].toString() != QLatin1String("push button"))
                shown << name;
            selected = selected || name.startsWith(summary);
            const QJsonArray extents = node[QStringLiteral("extents")].toArray();
            if (node[QStringLiteral("role")].toString() == QLatin1String("table cell") && name == secondFile &&
                extents.size() == 4)
                secondCell = QRect(extents[0].toInt(), extents[1].toInt(), extents[2].toInt(), extents[3].toInt())
                                 .center();
        });
        if (selected && (!source.filesInTree || secondCell))
            break;
        QTest::qWait(200);
    } while (!deadline.hasExpired());
    QVERIFY2(selected,
             qPrintable(QStringLiteral("before the drag, %1 shows '%2', not '%3' %4")
                            .arg(source.program, shown.join(QStringLiteral("', '")), summary, fault)));
    if (!source.filesInTree) {
        *dragFrom = source.dragFrom;
        return;
    }
    QVERIFY2(secondCell.has_value(),
             qPrintable(QStringLiteral("%1 shows no cell named '%2' %3").arg(source.program, secondFile, fault)));
    *dragFrom = *secondCell;
}

void WaylandDropTest::dragOntoList(QPoint from)
{
    QVERIFY2(pointer_.drag(kFileManagerPlace.topLeft() + from, onScreen(form_->ListBox1)),
             qPrintable(pointer_.error()));
}

// Every file, once, in the file manager's order; the folder and the count
// beneath.
void WaylandDropTest::checkListInShownOrder(const DropSource& source)
{
    const auto& list = form_->fileList;
    QTRY_COMPARE_WITH_TIMEOUT(list.count(), static_cast<int>(source.files.size()), 10000);
    QCOMPARE(drops_->drops, 1);
    QCOMPARE(drops_->offered, source.offered);
    std::vector<std::string> listed;
    QStringList shown;
    for (int i = 0; i < list.count(); ++i) {
        listed.push_back(list.entry(i));
        shown << bytesForDisplay(list.entry(i));
    }
    const QString why = QStringLiteral("listed: %1\nthe drop's list: %2")
                            .arg(shown.join(QStringLiteral(" | ")),
                                 QString::fromLatin1(drops_->uriList.simplified()));
    QVERIFY2(listed == source.files, qPrintable(why));
    QCOMPARE(list.curDir(), shownFolder());
    QCOMPARE(form_->infoLbl->text(), bytesForDisplay(shownFolder()));
    QCOMPARE(form_->totLbl->text(), QString::number(source.files.size()));
}

// Behind the mount's back, as another device puts a photo on the NAS: the
// file manager and the program have seen the folder without it.
std::optional<FileState> WaylandDropTest::takeName(const DropSource& source)
{
    if (source.nameTaken.empty())
        return std::nullopt;
    if (!writeTestPicture(folder() + source.nameTaken, kTakenPicture))
        return std::nullopt;
    return stateOf(folder() + source.nameTaken);
}

// The notice is a window of its own, which the compositor places.
MessageBoxCatcher::Answer WaylandDropTest::clickOk()
{
    return [this](QMessageBox& box) {
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QString appId = QGuiApplication::desktopFileName();
        QTRY_VERIFY_WITH_TIMEOUT(sway_.windowRect(appId, box.windowTitle()).has_value(), 10000);
        const QRect place = *sway_.windowRect(appId, box.windowTitle());
        QCOMPARE(box.buttons().size(), 1);
        QVERIFY2(pointer_.click(onScreen(box.buttons().front(), place)), qPrintable(pointer_.error()));
        QTRY_VERIFY(!box.isVisible());
    };
}

// The prefix is typed in; the button is pressed with the pointer. The
// notice or report that follows is modal, and would refuse every later
// drop until its OK closes it: the pointer clicks that too.
void WaylandDropTest::renameWithButton(const DropSource& source)
{
    QTest::keyClicks(form_->prefixEdt, QStringLiteral("trip-"));
    QCOMPARE(form_->prefixEdt->text(), QStringLiteral("trip-"));
    MessageBoxCatcher boxes(clickOk());
    QVERIFY2(pointer_.click(onScreen(form_->renameBttn)), qPrintable(pointer_.error()));
    QTRY_COMPARE(boxes.seen().size(), 1);
    const auto& box = boxes.seen().front();
    if (source.report.isEmpty()) {
        QCOMPARE(box.text, QStringLiteral("Files renamed ! :-)"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
    } else {
        QCOMPARE(box.text, source.report);
        QCOMPARE(box.icon, QMessageBox::Warning);
    }
    QVERIFY(boxes.closedBox());
    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
}

// Each file went to its place in the list, which is the file manager's
// order: its picture's size tells which file it was. The one whose new
// name was taken kept its own name and all of itself, and so did the file
// that holds that name. Checked on the disk, not through the mount.
void WaylandDropTest::checkRenamedOnDisk(const DropSource& source,
                                         const std::map<std::string, FileState>& before,
                                         const std::optional<FileState>& taken)
{
    const int count = static_cast<int>(source.files.size());
    std::vector<std::string> expected;
    for (int i = 0; i < count; ++i) {
        const std::string name = "trip-" + std::to_string(i + 1) + ".jpeg";
        expected.push_back(name == source.nameTaken ? source.files[i] : name);
    }
    std::set<std::string> onDisk;
    for (const auto& entry : std::filesystem::directory_iterator(folder()))
        onDisk.insert(entry.path().filename().string());
    std::set<std::string> wanted(expected.begin(), expected.end());
    if (!source.nameTaken.empty())
        wanted.insert(source.nameTaken);
    QVERIFY(onDisk == wanted);
    for (int i = 0; i < count; ++i) {
        const auto& old = source.files[i];
        QCOMPARE(form_->fileList.entry(i), expected[i]);
        if (expected[i] == old) {
            QVERIFY2(stateOf(folder() + old) == before.at(old), old.c_str());
            continue;
        }
        QImage renamed;
        QVERIFY(renamed.load(QFile::decodeName(QByteArray::fromStdString(folder() + expected[i]))));
        QCOMPARE(renamed.size(), kPictures.at(old));
    }
    if (taken)
        QVERIFY2(stateOf(folder() + source.nameTaken) == taken, "the file under the name taken changed");
    QCOMPARE(form_->totLbl->text(), QString::number(count));
    QCOMPARE(form_->infoLbl->text(), bytesForDisplay(shownFolder()));
}

// A Wayland client does not know where its window is: the place comes
// from the compositor, the rest from the window's own layout.
QPoint WaylandDropTest::onScreen(QWidget* widget, QRect windowPlace)
{
    QWidget* window = widget->window();
    const QPoint frame = window->geometry().topLeft() - window->frameGeometry().topLeft();
    return windowPlace.topLeft() + frame + widget->mapTo(window, widget->rect().center());
}

// A screenshot of the session and the file manager's log, beside the
// test's own log.
void WaylandDropTest::keepEvidence()
{
    const QString stem = QDir(keepFolder_).filePath(
        QStringLiteral("wayland_drop_test-%1").arg(fileNameSafe(QString::fromLatin1(QTest::currentDataTag()))));
    QFile shot(stem + QStringLiteral(".png"));
    if (shot.open(QIODevice::WriteOnly))
        shot.write(sway_.screenshot());
    QFile log(stem + QStringLiteral(".log"));
    if (log.open(QIODevice::WriteOnly)) {
        log.write(fileManager_ ? fileManager_->log() : QByteArray());
        log.write("== sway\n" + QByteArray::fromStdString(sway_.log()));
    }
}

// Wayland drags offer copy and move, never a link. Thunar's icon view
// shows the files in one row of four and one of one (or the two of a gvfs
// folder in one row), Nautilus's in rows of three; the drag starts on the
// second, "photo 9.jpg". Nautilus's grid tells each file's cell and
// place; Thunar's icon view tells none, only its status bar.
void WaylandDropTest::dropThenRename_data()
{
    QTest::addColumn<DropSource>("source");
    const DropSource thunar{.program = QStringLiteral("thunar"),
                            .appId = QStringLiteral("thunar"),
                            .variables = {},
                            .bandFrom = QPoint(760, 420),
                            .bandTo = QPoint(176, 80),
                            .dragFrom = QPoint(383, 120),
                            .offered = Qt::CopyAction | Qt::MoveAction,
                            .accessibleName = QStringLiteral("thunar"),
                            .selectionSummary = QStringLiteral("Selection: %1 files"),
                            .folder = Folder::Local};
    QTest::newRow("thunar") << thunar;
    // GTK 4 draws with cairo where there is no GPU to draw with.
    QTest::newRow("nautilus") << DropSource{.program = QStringLiteral("nautilus"),
                                            .appId = QStringLiteral("org.gnome.Nautilus"),
                                            .variables = {{QStringLiteral("GSK_RENDERER"), QStringLiteral("cairo")}},
                                            .bandFrom = QPoint(760, 420),
                                            .bandTo = QPoint(250, 60),
                                            .dragFrom = QPoint(520, 130),
                                            .offered = Qt::CopyAction | Qt::MoveAction,
                                            .accessibleName = QStringLiteral("org.gnome.Nautilus"),
                                            .selectionSummary = QStringLiteral("%1 items selected"),
                                            .filesInTree = true,
                                            .folder = Folder::Local};
    // Two files with UTF-8 names: the FTP server and gvfs show any other
    // byte as '?'. Thunar hands over their gvfsd-fuse paths, as file URLs.
    DropSource ftp = thunar;
    ftp.folder = Folder::GvfsFtp;
    ftp.files = {kOddName, kPhoto9};
    QTest::newRow("thunar, gvfs FTP folder") << ftp;
    DropSource taken = ftp;
    taken.nameTaken = "trip-1.jpeg";
    taken.report = QStringLiteral("1 of 2 files could not be renamed:\n") + QString::fromStdString(kOddName) +
                   QStringLiteral(" -> trip-1.jpeg: File exists");
    QTest::newRow("thunar, gvfs FTP folder, a new name taken") << taken;
}

void WaylandDropTest::dropThenRename()
{
    QFETCH(DropSource, source);
    writePictures(source);
    startFileManager(source);
    if (QTest::currentTestFailed())
        return;
    const auto before = photoStates(source);
    QCOMPARE(before.size(), source.files.size());

    selectAllWithRubberBand(source);
    QPoint dragFrom;
    checkSelection(source, &dragFrom);
    if (QTest::currentTestFailed())
        return;
    dragOntoList(dragFrom);
    checkListInShownOrder(source);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(photoStates(source) == before);
    // The file manager has done its part, and cannot touch the files once
    // it has closed either. Its session stays: the files of a gvfs folder
    // are reached through it.
    fileManager_->stopProgram();
    QVERIFY(photoStates(source) == before);

    const auto taken = takeName(source);
    QCOMPARE(taken.has_value(), !source.nameTaken.empty());
    renameWithButton(source);
    if (QTest::currentTestFailed())
        return;
    checkRenamedOnDisk(source, before, taken);
}

int main(int argc, char** argv)
{
    // As root, before the fork: nobody cannot open /dev/fuse as it is. The
    // device is opened in a mount namespace of the test's own, which the
    // child shares, so that the parent still sees and clears what gvfsd-fuse
    // leaves mounted.
    QString fuseFault;
    if (openFuseDeviceToAllUsers(&fuseFault))
        fuseFault.clear();
    UnprivilegedRun run;
    const std::string pointer = run.handOver(QUILLMARK_VIRTUAL_POINTER);
    if (pointer.empty()) {
        std::fprintf(stderr, "cannot copy the pointer client %s\n", QUILLMARK_VIRTUAL_POINTER);
        return 1;
    }
    const std::string reader = run.handOver(ATSPI_READER);
    if (reader.empty()) {
        std::fprintf(stderr, "cannot copy the accessibility reader %s\n", ATSPI_READER);
        return 1;
    }
    return run.run([&] {
        SwaySession sway;
        std::string error;
        if (!sway.start(run.scratch() + "/sway", kOutput, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        qputenv("WAYLAND_DISPLAY", sway.waylandDisplay().toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", sway.runtimeDir().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "wayland");
        QuillmarkApplication app(argc, argv);
        WaylandDropTest test(sway, QString::fromStdString(pointer), QString::fromStdString(reader),
                             QString::fromStdString(run.keepFolder()), fuseFault);
        return QTest::qExec(&test, argc, argv);
    });
}

#include "wayland_drop_test.moc"
