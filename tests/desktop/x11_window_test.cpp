// The real window on a virtual X server: framed by a real window manager
// (twm, which reparents the window into a frame with a title bar and
// reports that as a move), and on displays of 24 and 8 bits. Run under
// xvfb-run; see CMakeLists.txt.

#include "app/controls/file_list_view.h"
#include "app/controls/picture_box.h"
#include "app/window/main.h"
#include "app/window/quillmark_application.h"
#include "tests/support/drop_events.h"
#include "tests/support/jpeg_writer.h"
#include "tests/support/temp_dir.h"

#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace {

// twm asks for a place with the mouse unless told otherwise; the X server
// has only its built-in "fixed" font.
const char* const kTwmConfig =
    "UsePPosition \"on\"\n"
    "RandomPlacement\n"
    "TitleFont \"fixed\"\n"
    "ResizeFont \"fixed\"\n"
    "MenuFont \"fixed\"\n"
    "IconFont \"fixed\"\n"
    "IconManagerFont \"fixed\"\n";

// Whether some client holds the root window's substructure redirect, which
// only a window manager takes and only one at a time.
bool windowManagerRunning()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_generic_error_t* error =
        xcb_request_check(connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask));
    const bool taken = error && error->error_code == XCB_ACCESS;
    std::free(error);
    xcb_disconnect(connection);
    return taken;
}

class Twm {
public:
    Twm() { process_.setProcessChannelMode(QProcess::MergedChannels); }
    ~Twm() { stop(); }
    Twm(const Twm&) = delete;
    Twm& operator=(const Twm&) = delete;

    // Starts it and waits until it manages the screen.
    bool start()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("twm"));
        if (program.isEmpty()) {
            fault_ = "twm is needed (package twm)";
            return false;
        }
        config_ = folder_.write("twmrc", kTwmConfig);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));  // one charset for its fonts
        process_.setProcessEnvironment(environment);
        process_.start(program, {QStringLiteral("-f"), QString::fromStdString(config_)});
        if (!process_.waitForStarted()) {
            fault_ = "twm did not start";
            return false;
        }
        if (!QTest::qWaitFor([this] { return windowManagerRunning() || process_.state() != QProcess::Running; },
                             10000) ||
            process_.state() != QProcess::Running) {
            fault_ = "twm did not take the screen: " + log();
            return false;
        }
        return true;
    }

    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished();
    }

    std::string log() { return process_.readAll().toStdString(); }
    const std::string& fault() const { return fault_; }

private:
    TempDir folder_;
    std::string config_;
    QProcess process_;
    std::string fault_;
};

QByteArray fileUri(const std::string& path)
{
    return "file://" + QByteArray::fromStdString(path) + "\r\n";
}

// A picture of many more colours than a palette of 236 holds.
std::string colourGradient()
{
    Picture picture{256, 192, 3, {}};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            picture.samples.push_back(static_cast<unsigned char>(x));
            picture.samples.push_back(static_cast<unsigned char>(y));
            picture.samples.push_back(static_cast<unsigned char>(255 - (x + y) / 2));
        }
    return compressJpeg(picture, Coding{});
}

int coloursIn(const QImage& image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

// Qt 6.4's xcb plugin has no image format for a visual of 8 bits, so every
// paint on such a display fails, each with its complaints; the window works
// on regardless. Any other message still goes out.
class PaintComplaintsMuted {
public:
    PaintComplaintsMuted() { previous_ = qInstallMessageHandler(&PaintComplaintsMuted::handle); }
    ~PaintComplaintsMuted() { qInstallMessageHandler(previous_); }
    PaintComplaintsMuted(const PaintComplaintsMuted&) = delete;
    PaintComplaintsMuted& operator=(const PaintComplaintsMuted&) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg && (message.startsWith(QLatin1String("QPainter::")) ||
                                     message.startsWith(QLatin1String("QWidget::paintEngine"))))
            return;
        previous_(type, context, message);
    }

    static inline QtMessageHandler previous_ = nullptr;
};

}  // namespace

class X11WindowTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void framedAtTheStoredOuterSize_data();
    void framedAtTheStoredOuterSize();
    void previewInFullColourOnATrueColourDisplay();
    void previewOfAPaletteOnAnEightBitDisplay();

private:
    QSize storedSize() const
    {
        return QSize(form_->scaled(TForm1::storedGeometry.width()),
                     form_->scaled(TForm1::storedGeometry.height()));
    }
    QSize frame() const { return form_->frameGeometry().size() - form_->geometry().size(); }
    void showWindow();
    QImage previewOfAColourPicture();

    std::unique_ptr<TForm1> form_;
};

void X11WindowTest::cleanup()
{
    form_.reset();
    Form1 = nullptr;
}

void X11WindowTest::showWindow()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    form_ = std::make_unique<TForm1>();
    Form1 = form_.get();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void X11WindowTest::framedAtTheStoredOuterSize_data()
{
    QTest::addColumn<bool>("managerFirst");
    QTest::newRow("the window manager already running") << true;
    QTest::newRow("the window manager started after the window shows") << false;
}

// The stored size is the outer one: once the window manager has framed the
// window, the frame comes off the inside.
void X11WindowTest::framedAtTheStoredOuterSize()
{
    QFETCH(bool, managerFirst);
    QVERIFY2(!windowManagerRunning(), "the X server is the test's own");
    Twm twm;
    if (managerFirst)
        QVERIFY2(twm.start(), twm.fault().c_str());
    showWindow();
    if (QTest::currentTestFailed())
        return;
    if (!managerFirst) {
        // Whatever the window does once it has shown is done by now.
        QTest::qWait(200);
        QCOMPARE(frame(), QSize(0, 0));
        QCOMPARE(form_->frameGeometry().size(), storedSize());
        QVERIFY2(twm.start(), twm.fault().c_str());
    }
    QTRY_VERIFY2(frame().width() > 0 && frame().height() > 0, "twm has framed the window");
    QTRY_COMPARE(form_->frameGeometry().size(), storedSize());
    QCOMPARE(form_->windowHandle()->size(), form_->size());
    // Once fitted, it stays so.
    QTest::qWait(200);
    QCOMPARE(form_->frameGeometry().size(), storedSize());
}

// A colour picture dropped and clicked: the preview as shown.
QImage X11WindowTest::previewOfAColourPicture()
{
    TempDir folder;
    const std::string path = folder.write("gradient.jpg", colourGradient());
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), fileUri(path));
    const QPoint at = form_->ListBox1->mapTo(form_.get(), form_->ListBox1->rect().center());
    sendDrop(form_->windowHandle(), data, at);
    if (form_->fileList.count() != 1)
        return {};
    auto* view = form_->ListBox1;
    const QRect row = view->visualRect(view->model()->index(0, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    return form_->Image1->picture();
}

void X11WindowTest::previewInFullColourOnATrueColourDisplay()
{
    QVERIFY2(QGuiApplication::primaryScreen()->depth() >= 24, "run on a display of 24 bits or more");
    showWindow();
    if (QTest::currentTestFailed())
        return;
    const QImage shown = previewOfAColourPicture();
    QVERIFY(!shown.isNull());
    QCOMPARE(shown.format(), QImage::Format_RGB888);
    QVERIFY2(coloursIn(shown) > 236, QByteArray::number(coloursIn(shown)));
}

// An 8-bit display shows 256 colours at most, some of them the desktop's:
// the picture comes as a palette of 236.
void X11WindowTest::previewOfAPaletteOnAnEightBitDisplay()
{
    QCOMPARE(QGuiApplication::primaryScreen()->depth(), 8);
    const PaintComplaintsMuted muted;
    showWindow();
    if (QTest::currentTestFailed())
        return;
    const QImage shown = previewOfAColourPicture();
    QVERIFY(!shown.isNull());
    QCOMPARE(shown.format(), QImage::Format_Indexed8);
    QVERIFY2(shown.colorCount() <= 236, QByteArray::number(shown.colorCount()));
    QVERIFY2(coloursIn(shown) > 100, "a palette of the picture's colours, not a few greys");
}

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("DISPLAY")) {
        std::fprintf(stderr, "no DISPLAY: run under xvfb-run with QT_QPA_PLATFORM=xcb\n");
        return 1;
    }
    QuillmarkApplication app(argc, argv);
    X11WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "x11_window_test.moc"
