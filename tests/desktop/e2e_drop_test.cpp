// The whole program on a real X server: files are dragged out of real file
// managers (pcmanfm and xfe) with the pointer, then the window is worked
// with real clicks and keys from xdotool. Run under xvfb-run; see
// CMakeLists.txt.
//
// Where a file manager draws the files is found from what it shows, never
// from points measured on one machine: fonts, icon themes and toolkit
// settings move the rows. pcmanfm's come from its accessibility tree, read
// as a screen reader reads it (atspi_reader.py); xfe has none, and its
// selected rows are found in its drawing by their colour.

#include "app/controls/access_label.h"
#include "app/controls/bitmap_button.h"
#include "app/controls/file_list_model.h"
#include "app/controls/file_list_view.h"
#include "app/controls/picture_box.h"
#include "app/controls/speed_button.h"
#include "app/display/display_text.h"
#include "app/window/main.h"
#include "app/window/quillmark_application.h"
#include "core/preview.h"
#include "tests/desktop/harness/accessibility_reading.h"
#include "tests/desktop/harness/drop_watcher.h"
#include "tests/desktop/harness/file_manager_session.h"
#include "tests/desktop/harness/file_state.h"
#include "tests/desktop/harness/test_picture.h"
#include "tests/support/message_box_catcher.h"
#include "tests/support/process_end.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// File names as bytes: a space, '&', '#' and '%', and one that is not UTF-8.
// pcmanfm percent-encodes them in its list; xfe writes all but '%' raw.
const std::string kOddName = "a b & c #1 %.jpg";
const std::string kPlainName = "plain.jpg";
const std::string kLatin1Name = "\xe9t\xe9 \xff.jpg";

const std::map<std::string, QSize> kPictures = {
    {kOddName, QSize(80, 60)}, {kPlainName, QSize(60, 80)}, {kLatin1Name, QSize(100, 100)}};

const std::set<std::string> kNames{kOddName, kPlainName, kLatin1Name};

// atspi_reader.py's.
const char* const kPython = "/usr/bin/python3";

// xfe draws its selected rows, and its lists' empty space, in these
// colours, which its settings give: ones that neither its icons nor its
// theme use.
const QRgb kXfeSelection = qRgb(0xc0, 0x10, 0xa0);
const QRgb kXfeListBackground = qRgb(0x10, 0xb0, 0x90);
// A selected row of its file list has more pixels of the colour than this;
// a selected word in a text box or a folder in its tree has fewer.
const int kXfeRowMinWidth = 300;
// The dotted frame around its current item cuts lines of this many pixels
// out of a selected band, at the item's edges.
const int kXfeRowSlack = 2;

QString arg(int n) { return QString::number(n); }

// The name as a file manager shows it: bytes that are not UTF-8 as U+FFFD.
QString shownName(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A file as the file manager shows it: where its row is drawn on the
// screen, and whether it is selected. xfe's drawing tells no name.
struct ShownFile {
    QString name;
    QRect place;
    bool selected = false;
};

using ShownFiles = std::vector<ShownFile>;

QString described(const ShownFiles& files, bool selected)
{
    QStringList names;
    for (const auto& file : files)
        if (file.selected == selected)
            names << QStringLiteral("'%1' at %2,%3")
                         .arg(file.name)
                         .arg(file.place.center().x())
                         .arg(file.place.center().y());
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}

QString selectionReport(const ShownFiles& files)
{
    return QStringLiteral("selected before the drag: %1; not selected: %2")
        .arg(described(files, true), described(files, false));
}

bool isColour(const QImage& shot, int x, int y, QRgb colour)
{
    return (shot.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
}

// A point in the empty space of xfe's file list, below its rows, in `shot`
// of its window: up from the window's bottom edge at its middle, past the
// status bar and the scroll bar, the first stretch of the list's colour.
std::optional<QPoint> emptyListSpace(const QImage& shot)
{
    const int x = shot.width() / 2;
    int run = 0;
    for (int y = shot.height() - 1; y >= 0; --y) {
        run = isColour(shot, x, y, kXfeListBackground) ? run + 1 : 0;
        if (run == 20)
            return QPoint(x, y + run / 2);
    }
    return std::nullopt;
}

bool allListed(const ShownFiles& files)
{
    std::set<QString> names;
    for (const auto& file : files)
        names.insert(file.name);
    std::set<QString> wanted;
    for (const auto& name : kNames)
        wanted.insert(shownName(name));
    return names == wanted && files.size() == kNames.size();
}

bool allSelected(const ShownFiles& files)
{
    return allListed(files) && std::all_of(files.begin(), files.end(), [](const ShownFile& f) { return f.selected; });
}

// `node` when it is a table cell that names a photo, with where it is
// drawn, from an accessibility tree read with its places.
void addPhotoCell(const QJsonObject& node, ShownFiles& found)
{
    const QString name = node[QStringLiteral("name")].toString();
    const QJsonArray extents = node[QStringLiteral("extents")].toArray();
    if (node[QStringLiteral("role")].toString() == QLatin1String("table cell") && extents.size() == 4 &&
        std::any_of(kNames.begin(), kNames.end(), [&](const std::string& n) { return shownName(n) == name; }))
        found.push_back({name,
                         QRect(extents[0].toInt(), extents[1].toInt(), extents[2].toInt(), extents[3].toInt()),
                         node[QStringLiteral("selected")].toBool()});
}

// Bands of rows of at least kXfeRowMinWidth pixels of the selection colour
// (a selected row's text takes some), top to bottom, in `shot`, which was
// taken of the screen's `origin`; gaps of up to kXfeRowSlack rows (the
// dotted frame) do not end a band. A band's place spans its top row's
// longest stretch of the colour.
ShownFiles selectedBands(const QImage& shot, QPoint origin)
{
    ShownFiles bands;
    int bandTop = -1;
    int bandEnd = -1;
    QRect bandRun;
    for (int y = 0; y <= shot.height(); ++y) {
        int bestStart = 0;
        int bestLength = 0;
        int coloured = 0;
        for (int x = 0, run = 0; y < shot.height() && x < shot.width(); ++x) {
            const bool selected = isColour(shot, x, y, kXfeSelection);
            coloured += selected ? 1 : 0;
            run = selected ? run + 1 : 0;
            if (run > bestLength) {
                bestLength = run;
                bestStart = x - run + 1;
            }
        }
        if (coloured >= kXfeRowMinWidth) {
            if (bandTop < 0) {
                bandTop = y;
                bandRun = QRect(bestStart, y, bestLength, 1);
            }
            bandEnd = y + 1;
            continue;
        }
        if (bandTop >= 0 && (y - bandEnd > kXfeRowSlack || y == shot.height())) {
            bands.push_back({QStringLiteral("band %1").arg(bands.size() + 1),
                             QRect(origin + QPoint(bandRun.x(), bandTop), QSize(bandRun.width(), bandEnd - bandTop)),
                             true});
            bandTop = -1;
        }
    }
    return bands;
}

}  // namespace

class E2eDropTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dropFromPcmanfmThenRename();
    void dropFromPcmanfmWithShiftHeld();
    void dropFromXfe();

private:
    // Runs a command without blocking the event loop, which has to answer
    // the drag while xdotool moves the pointer.
    QByteArray run(const QString& program, const QStringList& args, int timeoutMs = 20000);
    void xdo(const QStringList& args) { run(QStringLiteral("xdotool"), args); }
    void writePictures();
    std::map<std::string, FileState> photoStates() const;
    std::string folder() const { return QFile::encodeName(photos_->path()).toStdString() + "/"; }
    QProcessEnvironment fileManagerEnvironment() const;
    void showFileManager(const QString& program, const QStringList& args, QRect place);
    void stopFileManager();
    // Writes `file` below the scratch home's settings folder.
    void writeSetting(const QString& file, const QByteArray& content);
    void startPcmanfm();
    void startXfe();
    // Reads the files off pcmanfm's accessibility tree until `ready` holds
    // of them, or a while has passed; gives the last reading, and why it
    // has none.
    bool awaitPcmanfmFiles(const std::function<bool(const ShownFiles&)>& ready, ShownFiles* files, QString* fault);
    ShownFiles pcmanfmFiles(QString* fault);
    // Selects every photo in pcmanfm with a click and Ctrl+A, and gives a
    // place to start the drag from: another row than the one clicked.
    void selectAllInPcmanfm(QPoint* dragFrom);
    void selectAllInXfe(QPoint* dragFrom);
    QImage screenshot() const;
    void keepEvidence();
    void dragOnto(QPoint start, QWidget* target, const QString& heldKey = {});
    void checkDropOfAllPhotos(Qt::DropActions offered, Qt::KeyboardModifiers modifiers);
    void checkPreviewOf(const std::string& name);
    QPoint centreOf(QWidget* widget) const { return widget->mapToGlobal(widget->rect().center()); }
    QPoint rowCentre(int row) const;
    QPoint pointer();
    void pointTo(QPoint p);
    void clickAt(QPoint p);

    std::unique_ptr<QTemporaryDir> photos_;
    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<FileManagerSession> fileManager_;
    QRect fileManagerPlace_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<DropWatcher> drops_;
};

QByteArray E2eDropTest::run(const QString& program, const QStringList& args, int timeoutMs)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted())
        qFatal("cannot start %s", qPrintable(program));
    const QDeadlineTimer deadline(timeoutMs);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(5);
    if (process.state() != QProcess::NotRunning) {
        qWarning("%s %s: timed out", qPrintable(program), qPrintable(args.join(' ')));
        process.kill();
        process.waitForFinished();
    }
    if (process.exitCode() != 0)
        qWarning("%s %s: exit %d %s", qPrintable(program), qPrintable(args.join(' ')),
                 process.exitCode(), process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

void E2eDropTest::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QFAIL("needs a real X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
    for (const char* tool : {"pcmanfm", "xfe", "xdotool", "dbus-daemon", kPython})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is needed").arg(QString::fromLatin1(tool))));
}

void E2eDropTest::init()
{
    photos_ = std::make_unique<QTemporaryDir>();
    home_ = std::make_unique<QTemporaryDir>();
    QVERIFY(photos_->isValid() && home_->isValid());
    writePictures();
    form_ = std::make_unique<TForm1>();
    Form1 = form_.get();
    drops_ = std::make_unique<DropWatcher>(form_.get());
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void E2eDropTest::cleanup()
{
    if (QTest::currentTestFailed())
        keepEvidence();
    stopFileManager();
    drops_.reset();
    form_.reset();
    Form1 = nullptr;
    home_.reset();
    // By the names' bytes: QTemporaryDir would miss the one that is not UTF-8.
    std::error_code ignored;
    std::filesystem::remove_all(folder(), ignored);
    photos_.reset();
}

void E2eDropTest::writePictures()
{
    for (const auto& [name, size] : kPictures)
        QVERIFY(writeTestPicture(folder() + name, size));
}

std::map<std::string, FileState> E2eDropTest::photoStates() const
{
    std::map<std::string, FileState> states;
    for (const auto& name : kNames)
        if (const auto state = stateOf(folder() + name))
            states.emplace(name, *state);
    return states;
}

// The file manager runs in a session of its own (a scratch home and
// session bus, see FileManagerSession), so that it neither reads the
// user's settings nor finds another one of itself running. GTK 2 puts
// its accessibility tree on the bus only with these modules; the bus starts
// at-spi2-core's accessibility bus when pcmanfm asks for it. A local folder
// needs none of gvfs's daemons, volume monitors and FUSE mount, and the
// accessibility bus's settings stay in memory, away from the user's dconf.
QProcessEnvironment E2eDropTest::fileManagerEnvironment() const
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("NO_AT_BRIDGE"));
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    env.insert(QStringLiteral("GTK_MODULES"), QStringLiteral("gail:atk-bridge"));
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    env.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
    env.insert(QStringLiteral("GIO_USE_VOLUME_MONITOR"), QStringLiteral("unix"));
    env.insert(QStringLiteral("GVFS_DISABLE_FUSE"), QStringLiteral("1"));
    return env;
}

// Both file managers name their window after the folder they show. It goes
// top left, above the program's window, which starts further right and down.
void E2eDropTest::showFileManager(const QString& program, const QStringList& args, QRect place)
{
    fileManager_ = std::make_unique<FileManagerSession>();
    QString error;
    QVERIFY2(fileManager_->startBus(home_->path(), fileManagerEnvironment(), &error), qPrintable(error));
    QVERIFY2(fileManager_->startProgram(program, args, &error), qPrintable(error));
    fileManagerPlace_ = place;

    const QString title = QFileInfo(photos_->path()).fileName();
    const auto id = QString::fromLatin1(
        run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--name"), title})
            .trimmed()
            .split('\n')
            .value(0));
    QVERIFY2(!id.isEmpty(), qPrintable(program + QStringLiteral("'s window did not show")));
    xdo({QStringLiteral("windowmove"), id, arg(place.x()), arg(place.y()), QStringLiteral("windowsize"), id,
         arg(place.width()), arg(place.height()), QStringLiteral("windowraise"), id});
    // With no window manager to hand it over, the keyboard stays wherever it
    // was (another window that took it, or the one under the pointer), and
    // xfe takes keys only once it is given the focus: the file manager
    // gets the focus, so that its keys reach it. Once its window is gone,
    // the keys go where the pointer is again.
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
}

// The program, then its bus and what the bus started.
void E2eDropTest::stopFileManager()
{
    fileManager_.reset();
}

void E2eDropTest::writeSetting(const QString& file, const QByteArray& content)
{
    const QDir config(home_->path() + QStringLiteral("/.config"));
    QVERIFY(config.mkpath(QFileInfo(file).path()));
    QFile conf(config.filePath(file));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    QCOMPARE(conf.write(content), content.size());
}

// A list view: one row for each file, top to bottom.
void E2eDropTest::startPcmanfm()
{
    writeSetting(QStringLiteral("pcmanfm/default/pcmanfm.conf"), "[ui]\nview_mode=list\nshow_hidden=0\n");
    showFileManager(QStringLiteral("pcmanfm"), {QStringLiteral("--no-desktop"), photos_->path()},
                    QRect(0, 0, 640, 480));
}

// xfe warns in a box of its own when it runs as root, as it does here. Its
// selection colour is the test's, so that its selected rows can be found.
void E2eDropTest::startXfe()
{
    writeSetting(QStringLiteral("xfe/xferc"),
                 "[OPTIONS]\nroot_warn=0\n[SETTINGS]\nselbackcolor=" + QColor(kXfeSelection).name().toLatin1() +
                     "\nlistbackcolor=" + QColor(kXfeListBackground).name().toLatin1() + "\n");
    showFileManager(QStringLiteral("xfe"), {photos_->path()}, QRect(0, 0, 800, 600));
}

ShownFiles E2eDropTest::pcmanfmFiles(QString* fault)
{
    const QJsonObject tree = readAccessibilityTree(QStringLiteral(ATSPI_READER), QStringLiteral("pcmanfm"),
                                                   fileManager_->environment(), fault);
    ShownFiles files;
    forEachAccessible(tree, [&](const QJsonObject& node) { addPhotoCell(node, files); });
    std::sort(files.begin(), files.end(),
              [](const ShownFile& a, const ShownFile& b) { return a.place.y() < b.place.y(); });
    return files;
}

bool E2eDropTest::awaitPcmanfmFiles(const std::function<bool(const ShownFiles&)>& ready, ShownFiles* files,
                                    QString* fault)
{
    const QDeadlineTimer deadline(15000);
    do {
        *files = pcmanfmFiles(fault);
        if (ready(*files))
            return true;
        QTest::qWait(100);
    } while (!deadline.hasExpired());
    return false;
}

// pcmanfm lists the folder on its own time once its window is up, and a
// click before the rows are there lands on an empty list: so the test waits
// for the rows, and for the selection after Ctrl+A.
void E2eDropTest::selectAllInPcmanfm(QPoint* dragFrom)
{
    ShownFiles files;
    QString fault;
    QVERIFY2(awaitPcmanfmFiles(allListed, &files, &fault),
             qPrintable(QStringLiteral("pcmanfm does not list the three photos; it lists %1 %2")
                            .arg(described(files, false), fault)));
    clickAt(files[0].place.center());
    xdo({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    QVERIFY2(awaitPcmanfmFiles(allSelected, &files, &fault), qPrintable(selectionReport(files) + fault));
    *dragFrom = files[1].place.center();
}

// A click in the empty space of xfe's file list gives the list the keys.
// Home selects the list's first row, which is always the parent folder's,
// and so shows where the rows are and how high: the photos' follow it. It too lists the folder on its own time, so Home
// goes again until that one row is drawn selected. Then a hand's way: a
// click on the first photo, a Shift+click on the last, and the three make
// one selected band below the parent folder's row. The drag starts in the
// band's middle, on the middle photo, away from both clicks.
void E2eDropTest::selectAllInXfe(QPoint* dragFrom)
{
    std::optional<QPoint> empty;
    QTRY_VERIFY2_WITH_TIMEOUT((empty = emptyListSpace(screenshot().copy(fileManagerPlace_))).has_value(),
                              "xfe shows no file list", 15000);
    clickAt(fileManagerPlace_.topLeft() + *empty);
    const auto selectedRows = [this] {
        return selectedBands(screenshot().copy(fileManagerPlace_), fileManagerPlace_.topLeft());
    };
    ShownFiles bands;
    const QDeadlineTimer deadline(15000);
    do {
        xdo({QStringLiteral("key"), QStringLiteral("Home")});
        QTest::qWait(200);
        bands = selectedRows();
    } while (bands.size() != 1 && !deadline.hasExpired());
    QVERIFY2(bands.size() == 1, qPrintable(QStringLiteral("after Home, xfe shows %1 bands selected, not one row: %2")
                                               .arg(bands.size())
                                               .arg(described(bands, true))));
    const QRect parent = bands.front().place;
    const int rows = static_cast<int>(kNames.size());
    const auto rowCentre = [&](int row) { return parent.center() + QPoint(0, row * parent.height()); };
    clickAt(rowCentre(1));
    pointTo(rowCentre(rows));
    xdo({QStringLiteral("keydown"), QStringLiteral("shift"), QStringLiteral("click"), QStringLiteral("1"),
         QStringLiteral("keyup"), QStringLiteral("shift")});

    const auto threePhotos = [&] {
        bands = selectedRows();
        return bands.size() == 1 && std::abs(bands.front().place.top() - parent.bottom() - 1) <= kXfeRowSlack &&
               std::abs(bands.front().place.height() - rows * parent.height()) <= kXfeRowSlack * 2;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(threePhotos(),
                              qPrintable(QStringLiteral("after a click at %1,%2 and a Shift+click at %3,%4, xfe shows "
                                                        "%5 bands selected: %6; wanted the %7 rows of %8 pixels below "
                                                        "the parent folder's at y %9")
                                             .arg(rowCentre(1).x())
                                             .arg(rowCentre(1).y())
                                             .arg(rowCentre(rows).x())
                                             .arg(rowCentre(rows).y())
                                             .arg(bands.size())
                                             .arg(described(bands, true))
                                             .arg(rows)
                                             .arg(parent.height())
                                             .arg(parent.top())),
                              5000);
    *dragFrom = bands.front().place.center();
}

QImage E2eDropTest::screenshot() const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// A screenshot of the display and the file manager's log, beside the
// test's own log.
void E2eDropTest::keepEvidence()
{
    const QString stem = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("e2e_drop_test-%1")
                                           .arg(QString::fromLatin1(QTest::currentTestFunction())));
    screenshot().save(stem + QStringLiteral(".png"));
    QFile log(stem + QStringLiteral(".log"));
    if (fileManager_ && log.open(QIODevice::WriteOnly))
        log.write(fileManager_->log());
}

QPoint E2eDropTest::pointer()
{
    const auto shell = run(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"),
                                                       QStringLiteral("--shell")});
    QPoint at;
    for (const auto& line : shell.split('\n')) {
        if (line.startsWith("X="))
            at.setX(line.mid(2).toInt());
        else if (line.startsWith("Y="))
            at.setY(line.mid(2).toInt());
    }
    return at;
}

// xdotool's --sync waits for the pointer to arrive, and so waits in vain
// when it is there already.
void E2eDropTest::pointTo(QPoint p)
{
    if (pointer() != p)
        xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), arg(p.x()), arg(p.y())});
}

void E2eDropTest::clickAt(QPoint p)
{
    pointTo(p);
    xdo({QStringLiteral("click"), QStringLiteral("1")});
}

// Drags what the file manager has selected, with the button held over
// several small moves, as a hand would. A held key goes down once the drag
// is under way, so that it changes the drag and not the selection, and comes
// up once the window has taken the drop: the window reads the keys when it
// handles the drop, which on a loaded machine can be after the button is up.
void E2eDropTest::dragOnto(QPoint start, QWidget* target, const QString& heldKey)
{
    pointTo(start);
    xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
    const QPoint end = centreOf(target);
    const int steps = 24;
    for (int k = 1; k <= steps; ++k) {
        if (k == steps / 4 && !heldKey.isEmpty())
            xdo({QStringLiteral("keydown"), heldKey});
        pointTo(start + (end - start) * k / steps);
        QTest::qWait(20);  // lets both ends of the drag answer each motion
    }
    pointTo(end + QPoint(2, 2));
    QTest::qWait(50);
    xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
    if (!heldKey.isEmpty()) {
        // A drop that never comes is the check's to report, with what was listed.
        static_cast<void>(QTest::qWaitFor([this] { return drops_->drops > 0; }, 10000));
        xdo({QStringLiteral("keyup"), heldKey});
    }
}

// The three photos are listed with the folder and the count; the drop came
// with the actions and keys given, and the source left every file as it was,
// also once it has closed.
void E2eDropTest::checkDropOfAllPhotos(Qt::DropActions offered, Qt::KeyboardModifiers modifiers)
{
    const auto before = photoStates();
    QCOMPARE(before.size(), kNames.size());
    QTRY_VERIFY2_WITH_TIMEOUT(form_->fileList.count() == 3,
                              qPrintable(QStringLiteral("%1 files listed; %2 drops, the last one's list: %3")
                                             .arg(form_->fileList.count())
                                             .arg(drops_->drops)
                                             .arg(QString::fromLatin1(drops_->uriList.simplified()))),
                              10000);

    QCOMPARE(drops_->drops, 1);
    QCOMPARE(drops_->offered, offered);
    QCOMPARE(drops_->modifiers & (Qt::ShiftModifier | Qt::ControlModifier), modifiers);
    const auto& list = form_->fileList;
    QCOMPARE((std::set<std::string>{list.entry(0), list.entry(1), list.entry(2)}), kNames);
    QCOMPARE(list.curDir(), folder());
    QCOMPARE(form_->totLbl->text(), QStringLiteral("3"));
    QCOMPARE(form_->infoLbl->text(), bytesForDisplay(folder()));

    QVERIFY(photoStates() == before);
    // The file manager has done its part; out of the way of the clicks.
    stopFileManager();
    QVERIFY(photoStates() == before);
}

// A click shows the entry's own picture: the listed bytes name the file.
void E2eDropTest::checkPreviewOf(const std::string& name)
{
    int row = 0;
    while (row < form_->fileList.count() && form_->fileList.entry(row) != name)
        ++row;
    QVERIFY(row < form_->fileList.count());
    clickAt(rowCentre(row));
    QTRY_COMPARE(form_->infoLbl->text(), QString::number(row));
    QVERIFY(form_->rmBttn->isEnabled());
    QVERIFY(form_->fileList.isSelected(row));
    const auto fitted = quillmark::fitSize(kPictures.at(name).width(), kPictures.at(name).height());
    QTRY_COMPARE(form_->Image1->size(), QSize(fitted.width, fitted.height));
    QVERIFY(form_->Image1->hasPicture());
}

QPoint E2eDropTest::rowCentre(int row) const
{
    auto* view = form_->ListBox1;
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    return view->viewport()->mapToGlobal(rect.center());
}

// A drag starts on another row than the last click, which a press there
// would make a double-click that opens the file.
void E2eDropTest::dropFromPcmanfmThenRename()
{
    startPcmanfm();
    if (QTest::currentTestFailed())
        return;
    QPoint dragFrom;
    selectAllInPcmanfm(&dragFrom);
    if (QTest::currentTestFailed())
        return;
    dragOnto(dragFrom, form_->Image1);
    checkDropOfAllPhotos(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::NoModifier);
    if (QTest::currentTestFailed())
        return;

    const auto& list = form_->fileList;
    const std::string second = list.entry(1);
    checkPreviewOf(second);
    if (QTest::currentTestFailed())
        return;

    clickAt(centreOf(form_->UpBttn));
    QTRY_COMPARE(list.entry(0), second);
    const std::string order[] = {list.entry(0), list.entry(1), list.entry(2)};

    clickAt(centreOf(form_->prefixEdt));
    QTRY_VERIFY(form_->prefixEdt->hasFocus());
    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
         QStringLiteral("trip-")});
    QTRY_COMPARE(form_->prefixEdt->text(), QStringLiteral("trip-"));

    MessageBoxCatcher notices;
    xdo({QStringLiteral("key"), QStringLiteral("Return")});
    QTRY_COMPARE(notices.seen().size(), 1);
    QCOMPARE(notices.seen().front().text, QStringLiteral("Files renamed ! :-)"));

    const QDir dir(photos_->path());
    QCOMPARE(dir.entryList(QDir::Files, QDir::Name),
             (QStringList{"trip-1.jpeg", "trip-2.jpeg", "trip-3.jpeg"}));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(list.entry(i), "trip-" + std::to_string(i + 1) + ".jpeg");
    // Each file went to its place in the list: the moved one is first.
    for (int i = 0; i < 3; ++i) {
        QImage renamed;
        QVERIFY(renamed.load(dir.filePath(QStringLiteral("trip-%1.jpeg").arg(i + 1))));
        QCOMPARE(renamed.size(), kPictures.at(order[i]));
    }
    QCOMPARE(form_->totLbl->text(), QStringLiteral("3"));
    QCOMPARE(form_->infoLbl->text(), QStringLiteral("1"));
}

// With Shift held, pcmanfm offers a move and nothing else.
void E2eDropTest::dropFromPcmanfmWithShiftHeld()
{
    startPcmanfm();
    if (QTest::currentTestFailed())
        return;
    QPoint dragFrom;
    selectAllInPcmanfm(&dragFrom);
    if (QTest::currentTestFailed())
        return;
    dragOnto(dragFrom, form_->Image1, QStringLiteral("shift"));
    checkDropOfAllPhotos(Qt::MoveAction, Qt::ShiftModifier);
    if (QTest::currentTestFailed())
        return;
    checkPreviewOf(kOddName);
}

// xfe offers only a move, and writes the names' bytes raw. The drag starts
// on the middle one of its selected rows.
void E2eDropTest::dropFromXfe()
{
    startXfe();
    if (QTest::currentTestFailed())
        return;
    QPoint dragFrom;
    selectAllInXfe(&dragFrom);
    if (QTest::currentTestFailed())
        return;
    dragOnto(dragFrom, form_->Image1);
    checkDropOfAllPhotos(Qt::MoveAction, Qt::NoModifier);
    if (QTest::currentTestFailed())
        return;
    checkPreviewOf(kLatin1Name);
    if (QTest::currentTestFailed())
        return;
    checkPreviewOf(kOddName);
}

int main(int argc, char** argv)
{
    QuillmarkApplication app(argc, argv);
    E2eDropTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "e2e_drop_test.moc"
