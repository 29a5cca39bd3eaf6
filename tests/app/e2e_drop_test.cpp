// The whole program on a real X server: files are dragged out of a real
// file manager (pcmanfm) with the pointer, then the window is worked with
// real clicks and keys from xdotool. Run under xvfb-run; see CMakeLists.txt.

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
#include "tests/app/message_box_catcher.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

// File names as bytes: a space, '&', '#' and '%', and one that is not UTF-8.
const std::string kOddName = "a b & c #1 %.jpg";
const std::string kPlainName = "plain.jpg";
const std::string kLatin1Name = "\xe9t\xe9 \xff.jpg";

const std::map<std::string, QSize> kPictures = {
    {kOddName, QSize(80, 60)}, {kPlainName, QSize(60, 80)}, {kLatin1Name, QSize(100, 100)}};


}  // namespace

class E2eDropTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void dropFromFileManagerThenRename();

private:
    // Runs a command without blocking the event loop, which has to answer
    // the drag while xdotool moves the pointer.
    QByteArray run(const QString& program, const QStringList& args, int timeoutMs = 20000);
    void xdo(const QStringList& args) { run(QStringLiteral("xdotool"), args); }
    void startFileManager();
    void dragSelectionOnto(QWidget* target);
    QPoint centreOf(QWidget* widget) const { return widget->mapToGlobal(widget->rect().center()); }
    QPoint rowCentre(int row) const;
    void clickAt(QPoint p);

    QTemporaryDir photos_;
    QTemporaryDir home_;
    QProcess fileManager_;
    std::unique_ptr<TForm1> form_;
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
        QSKIP("needs a real X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
    if (QStandardPaths::findExecutable("pcmanfm").isEmpty() ||
        QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("pcmanfm and xdotool are needed");
    QVERIFY(photos_.isValid() && home_.isValid());

    // Each picture has a size of its own, so that a renamed file tells
    // which one it was.
    // Written through the names' bytes: QFile would re-encode the one that
    // is not UTF-8.
    for (const auto& [name, size] : kPictures) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QBuffer jpeg;
        jpeg.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&jpeg, "JPEG"));
        std::ofstream out(QFile::encodeName(photos_.path()).toStdString() + "/" + name, std::ios::binary);
        out.write(jpeg.data().constData(), jpeg.data().size());
        QVERIFY(out.good());
    }

    form_ = std::make_unique<TForm1>();
    Form1 = form_.get();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    startFileManager();
}

void E2eDropTest::cleanupTestCase()
{
    if (fileManager_.state() != QProcess::NotRunning) {
        fileManager_.terminate();
        fileManager_.waitForFinished(5000);
    }
    form_.reset();
    Form1 = nullptr;
}

// A file manager of its own: its own settings (list view) in a scratch home.
void E2eDropTest::startFileManager()
{
    QDir(home_.path()).mkpath(QStringLiteral(".config/pcmanfm/default"));
    QFile conf(home_.filePath(QStringLiteral(".config/pcmanfm/default/pcmanfm.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[ui]\nview_mode=list\nshow_hidden=0\n");
    conf.close();

    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home_.filePath(QStringLiteral(".cache")));
    fileManager_.setProcessEnvironment(env);
    fileManager_.start(QStringLiteral("pcmanfm"), {QStringLiteral("--no-desktop"), photos_.path()});
    QVERIFY(fileManager_.waitForStarted());

    const QString title = QFileInfo(photos_.path()).fileName();
    const auto id = run(QStringLiteral("xdotool"),
                        {QStringLiteral("search"), QStringLiteral("--sync"),
                         QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title})
                        .trimmed()
                        .split('\n')
                        .value(0);
    QVERIFY2(!id.isEmpty(), "pcmanfm's window did not show");
    // Top left, above the program's window, which starts further right and down.
    xdo({QStringLiteral("windowmove"), QString::fromLatin1(id), QStringLiteral("0"),
         QStringLiteral("0"), QStringLiteral("windowsize"), QString::fromLatin1(id),
         QStringLiteral("640"), QStringLiteral("480"), QStringLiteral("windowraise"),
         QString::fromLatin1(id)});
}

void E2eDropTest::clickAt(QPoint p)
{
    xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()),
         QString::number(p.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// Selects every file in pcmanfm and drags them with the button held over
// several small moves, as a hand would.
void E2eDropTest::dragSelectionOnto(QWidget* target)
{
    const QPoint firstRow(230, 105);  // the first row of pcmanfm's list view
    clickAt(firstRow);
    xdo({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(firstRow.x()),
         QString::number(firstRow.y()), QStringLiteral("mousedown"), QStringLiteral("1")});
    const QPoint end = centreOf(target);
    const int steps = 24;
    for (int k = 1; k <= steps; ++k) {
        const QPoint p = firstRow + (end - firstRow) * k / steps;
        xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()),
             QString::number(p.y())});
        QTest::qWait(20);  // lets both ends of the drag answer each motion
    }
    xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(end.x() + 2),
         QString::number(end.y() + 2)});
    QTest::qWait(50);
    xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
}

QPoint E2eDropTest::rowCentre(int row) const
{
    auto* view = form_->ListBox1;
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    return view->viewport()->mapToGlobal(rect.center());
}

void E2eDropTest::dropFromFileManagerThenRename()
{
    dragSelectionOnto(form_->Image1);
    QTRY_COMPARE_WITH_TIMEOUT(form_->fileList.count(), 3, 10000);

    const auto& list = form_->fileList;
    const std::set<std::string> dropped{list.entry(0), list.entry(1), list.entry(2)};
    QCOMPARE(dropped, (std::set<std::string>{kOddName, kPlainName, kLatin1Name}));
    const std::string folder = QFile::encodeName(photos_.path()).toStdString() + "/";
    QCOMPARE(list.curDir(), folder);
    QCOMPARE(form_->totLbl->text(), QStringLiteral("3"));
    QCOMPARE(form_->infoLbl->text(), bytesForDisplay(folder));

    // The file manager has done its part; out of the way of the clicks.
    fileManager_.terminate();
    QVERIFY(fileManager_.waitForFinished(5000));

    const std::string second = list.entry(1);
    clickAt(rowCentre(1));
    QTRY_VERIFY(form_->rmBttn->isEnabled());
    QCOMPARE(form_->infoLbl->text(), QStringLiteral("1"));
    QVERIFY(list.isSelected(1));
    const auto fitted = quillmark::fitSize(kPictures.at(second).width(), kPictures.at(second).height());
    QTRY_COMPARE(form_->Image1->size(), QSize(fitted.width, fitted.height));
    QVERIFY(form_->Image1->hasPicture());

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

    const QDir dir(photos_.path());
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

int main(int argc, char** argv)
{
    QuillmarkApplication app(argc, argv);
    E2eDropTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "e2e_drop_test.moc"
