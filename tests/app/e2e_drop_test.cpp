// The whole program on a real X server: files are dragged out of real file
// managers (pcmanfm and xfe) with the pointer, then the window is worked
// with real clicks and keys from xdotool. Run under xvfb-run; see
// CMakeLists.txt.

#include "app/access_label.h"
#include "app/bitmap_button.h"
#include "app/display_text.h"
#include "app/file_list_model.h"
#include "app/file_list_view.h"
#include "app/main.h"
#include "app/picture_box.h"
#include "app/quillmark_application.h"
#include "app/speed_button.h"
#include "core/preview.h"
#include "tests/app/drop_watcher.h"
#include "tests/app/file_state.h"
#include "tests/app/message_box_catcher.h"
#include "tests/app/process_end.h"
#include "tests/app/test_picture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

// File names as bytes: a space, '&', '#' and '%', and one that is not UTF-8.
// pcmanfm percent-encodes them in its list; xfe writes all but '%' raw.
const std::string kOddName = "a b & c #1 %.jpg";
const std::string kPlainName = "plain.jpg";
const std::string kLatin1Name = "\xe9t\xe9 \xff.jpg";

const std::map<std::string, QSize> kPictures = {
    {kOddName, QSize(80, 60)}, {kPlainName, QSize(60, 80)}, {kLatin1Name, QSize(100, 100)}};

const std::set<std::string> kNames{kOddName, kPlainName, kLatin1Name};

QString arg(int n) { return QString::number(n); }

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
    QProcessEnvironment scratchEnvironment() const;
    void showFileManager(const QString& program, const QStringList& args, QSize size);
    void stopFileManager();
    // Writes `file` below the scratch home's settings folder.
    void writeSetting(const QString& file, const QByteArray& content);
    void startPcmanfm();
    void startXfe();
    void dragOnto(QPoint start, QWidget* target, const QString& heldKey = {});
    void checkDropOfAllPhotos(Qt::DropActions offered, Qt::KeyboardModifiers modifiers);
    void checkPreviewOf(const std::string& name);
    QPoint centreOf(QWidget* widget) const { return widget->mapToGlobal(widget->rect().center()); }
    QPoint rowCentre(int row) const;
    QPoint pointer();
    void pointTo(QPoint p);
    void clickAt(QPoint p, const QString& heldKey = {});

    std::unique_ptr<QTemporaryDir> photos_;
    std::unique_ptr<QTemporaryDir> home_;
    QProcess fileManager_;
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
    for (const char* tool : {"pcmanfm", "xfe", "xdotool"})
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

// A scratch home, with its own settings and its own runtime folder, so that
// a file manager neither reads the user's settings nor finds another one of
// itself running.
QProcessEnvironment E2eDropTest::scratchEnvironment() const
{
    const QDir home(home_->path());
    home.mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    return env;
}

// Both file managers name their window after the folder they show. It goes
// top left, above the program's window, which starts further right and down.
void E2eDropTest::showFileManager(const QString& program, const QStringList& args, QSize size)
{
    fileManager_.setProcessEnvironment(scratchEnvironment());
    fileManager_.start(program, args);
    QVERIFY(fileManager_.waitForStarted());

    const QString title = QFileInfo(photos_->path()).fileName();
    const auto id = QString::fromLatin1(
        run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--name"), title})
            .trimmed()
            .split('\n')
            .value(0));
    QVERIFY2(!id.isEmpty(), qPrintable(program + QStringLiteral("'s window did not show")));
    xdo({QStringLiteral("windowmove"), id, QStringLiteral("0"), QStringLiteral("0"),
         QStringLiteral("windowsize"), id, arg(size.width()), arg(size.height()),
         QStringLiteral("windowraise"), id});
}

void E2eDropTest::stopFileManager()
{
    terminateOrKill(fileManager_, 5000);
}

void E2eDropTest::writeSetting(const QString& file, const QByteArray& content)
{
    const QDir config(home_->path() + QStringLiteral("/.config"));
    QVERIFY(config.mkpath(QFileInfo(file).path()));
    QFile conf(config.filePath(file));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    QCOMPARE(conf.write(content), content.size());
}

// A list view, so that the first file sits at a known place.
void E2eDropTest::startPcmanfm()
{
    writeSetting(QStringLiteral("pcmanfm/default/pcmanfm.conf"), "[ui]\nview_mode=list\nshow_hidden=0\n");
    showFileManager(QStringLiteral("pcmanfm"), {QStringLiteral("--no-desktop"), photos_->path()},
                    QSize(640, 480));
}

// xfe warns in a box of its own when it runs as root, as it does here.
void E2eDropTest::startXfe()
{
    writeSetting(QStringLiteral("xfe/xferc"), "[OPTIONS]\nroot_warn=0\n");
    showFileManager(QStringLiteral("xfe"), {photos_->path()}, QSize(800, 600));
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

void E2eDropTest::clickAt(QPoint p, const QString& heldKey)
{
    pointTo(p);
    QStringList args;
    if (!heldKey.isEmpty())
        args << QStringLiteral("keydown") << heldKey;
    args << QStringLiteral("click") << QStringLiteral("1");
    if (!heldKey.isEmpty())
        args << QStringLiteral("keyup") << heldKey;
    xdo(args);
}

// Drags what the file manager has selected, with the button held over
// several small moves, as a hand would. A held key goes down once the drag
// is under way, so that it changes the drag and not the selection.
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
    if (!heldKey.isEmpty())
        xdo({QStringLiteral("keyup"), heldKey});
}

// The three photos are listed with the folder and the count; the drop came
// with the actions and keys given, and the source left every file as it was,
// also once it has closed.
void E2eDropTest::checkDropOfAllPhotos(Qt::DropActions offered, Qt::KeyboardModifiers modifiers)
{
    const auto before = photoStates();
    QCOMPARE(before.size(), kNames.size());
    QTRY_COMPARE_WITH_TIMEOUT(form_->fileList.count(), 3, 10000);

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

namespace {
// Rows of pcmanfm's list view, at 0,0. A drag starts on another row than
// the last click, which a press there would make a double-click that opens
// the file.
const QPoint kPcmanfmFirstRow(230, 105);
const QPoint kPcmanfmSecondRow(230, 133);
}  // namespace

void E2eDropTest::dropFromPcmanfmThenRename()
{
    startPcmanfm();
    clickAt(kPcmanfmFirstRow);
    xdo({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    dragOnto(kPcmanfmSecondRow, form_->Image1);
    checkDropOfAllPhotos(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::NoModifier);

    const auto& list = form_->fileList;
    const std::string second = list.entry(1);
    checkPreviewOf(second);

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
    clickAt(kPcmanfmFirstRow);
    xdo({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    dragOnto(kPcmanfmSecondRow, form_->Image1, QStringLiteral("shift"));
    checkDropOfAllPhotos(Qt::MoveAction, Qt::ShiftModifier);
    checkPreviewOf(kOddName);
}

// xfe offers only a move, and writes the names' bytes raw.
void E2eDropTest::dropFromXfe()
{
    startXfe();
    // Its detailed list, under the parent folder's row; the drag starts on
    // the middle one, away from the clicks.
    const QPoint firstFile(220, 197);
    const QPoint middleFile(220, 218);
    const QPoint lastFile(220, 239);
    clickAt(firstFile);
    clickAt(lastFile, QStringLiteral("shift"));
    dragOnto(middleFile, form_->Image1);
    checkDropOfAllPhotos(Qt::MoveAction, Qt::NoModifier);
    checkPreviewOf(kLatin1Name);
    checkPreviewOf(kOddName);
}

int main(int argc, char** argv)
{
    QuillmarkApplication app(argc, argv);
    E2eDropTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "e2e_drop_test.moc"
