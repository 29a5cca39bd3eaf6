// The window as a native Wayland client, on a private headless weston of
// its own: the compositor places the window, and the rest must hold as on X.

#include "app/controls/bitmap_button.h"
#include "app/window/main.h"
#include "app/window/quillmark_application.h"
#include "tests/support/message_box_catcher.h"

#include <QAction>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

const char* const kSocket = "quillmark-test";

// A headless weston in a runtime folder of its own (mode 0700, as the
// protocol asks), so that no session the machine has is touched.
class PrivateWeston {
public:
    PrivateWeston()
    {
        std::string pattern = std::filesystem::temp_directory_path() / "quillmark-wayland-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return;
        runtimeDir_ = pattern;
        ::chmod(runtimeDir_.c_str(), 0700);
    }

    ~PrivateWeston()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (!runtimeDir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(runtimeDir_, ignored);
        }
    }

    PrivateWeston(const PrivateWeston&) = delete;
    PrivateWeston& operator=(const PrivateWeston&) = delete;

    // Starts it and waits for its socket; false when it cannot be had.
    bool start(const std::string& program)
    {
        if (runtimeDir_.empty())
            return false;
        ::setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
        const std::string socketArg = std::string("--socket=") + kSocket;
        std::vector<std::string> args{program,        "--backend=headless-backend.so",
                                      "--use-pixman", "--no-config",
                                      "--idle-time=0", "--width=1600",
                                      "--height=1000", socketArg};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Its log goes to a file, shown only when it does not come up.
        posix_spawn_file_actions_t output;
        ::posix_spawn_file_actions_init(&output);
        ::posix_spawn_file_actions_addopen(&output, STDOUT_FILENO, logPath().c_str(),
                                           O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::posix_spawn_file_actions_adddup2(&output, STDOUT_FILENO, STDERR_FILENO);
        const int spawned = ::posix_spawn(&pid_, program.c_str(), &output, nullptr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy(&output);
        if (spawned != 0) {
            pid_ = -1;
            return false;
        }
        const auto socket = std::filesystem::path(runtimeDir_) / kSocket;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(socket)) {
            if (std::chrono::steady_clock::now() > deadline || ::waitpid(pid_, nullptr, WNOHANG) != 0)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));  // polls for the socket
        }
        return true;
    }

    std::string log() const
    {
        std::ifstream in(logPath());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string logPath() const { return runtimeDir_ + "/weston.log"; }

    std::string runtimeDir_;
    pid_t pid_ = -1;
};

}  // namespace

class WaylandWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void exposedAtTheStoredSize();
    void noticeOpensAndCloses();
    void closeButtonEndsTheProgramWithStatusZero();

private:
    QSize storedSize() const
    {
        return QSize(form_->scaled(TForm1::storedGeometry.width()),
                     form_->scaled(TForm1::storedGeometry.height()));
    }

    std::unique_ptr<TForm1> form_;
};

void WaylandWindowTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
    form_ = std::make_unique<TForm1>();
    Form1 = form_.get();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void WaylandWindowTest::cleanupTestCase()
{
    form_.reset();
    Form1 = nullptr;
}

// The stored size is the outer one; Qt draws the frame itself here.
void WaylandWindowTest::exposedAtTheStoredSize()
{
    QTRY_COMPARE(form_->frameGeometry().size(), storedSize());
    const QSize frame = form_->frameGeometry().size() - form_->size();
    QVERIFY2(frame.width() > 0 && frame.height() > 0, "Qt's own frame is drawn");
    QCOMPARE(form_->windowHandle()->size(), form_->size());
}

void WaylandWindowTest::noticeOpensAndCloses()
{
    bool exposed = false;
    MessageBoxCatcher notices([&](QMessageBox& box) {
        exposed = QTest::qWaitForWindowExposed(&box);
        QTest::keyClick(&box, Qt::Key_Return);
    });
    form_->About1->trigger();
    QCOMPARE(notices.seen().size(), 1);
    QVERIFY(exposed);
    QVERIFY(notices.closedBox());
    QCOMPARE(notices.seen().front().text,
             QStringLiteral("Quillmark developers : quillmark@example.org"));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(form_->isVisible());
}

// As the program's entry runs it: the loop ends once the window has closed.
void WaylandWindowTest::closeButtonEndsTheProgramWithStatusZero()
{
    QTimer::singleShot(0, form_.get(), [this] { QTest::mouseClick(form_->BitBtn2, Qt::LeftButton); });
    // Only so that a window that stays open fails instead of hanging.
    QTimer hang;
    hang.setSingleShot(true);
    connect(&hang, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
    hang.start(30000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!form_->isVisible());
}

int main(int argc, char** argv)
{
    PrivateWeston weston;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("weston"));
    if (program.isEmpty()) {
        std::fprintf(stderr, "weston is needed (package weston)\n");
        return 1;
    }
    if (!weston.start(program.toStdString())) {
        std::fprintf(stderr, "weston did not start:\n%s\n", weston.log().c_str());
        return 1;
    }
    qputenv("WAYLAND_DISPLAY", kSocket);
    qputenv("QT_QPA_PLATFORM", "wayland");
    qunsetenv("DISPLAY");
    qunsetenv("QT_WAYLAND_DISABLE_WINDOWDECORATION");
    QuillmarkApplication app(argc, argv);
    WaylandWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "wayland_window_test.moc"
