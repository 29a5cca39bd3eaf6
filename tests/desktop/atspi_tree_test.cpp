// The window as a screen reader finds it: on a private session bus with
// at-spi2-core's accessibility bus beside it, the tree is read from another
// process through libatspi (atspi_reader.py), by role and name, as Orca
// would. The window is the program's own, in this process, worked with
// in-process keys and drops. Run under xvfb-run; see CMakeLists.txt.

#include "app/window/main.h"
#include "app/window/quillmark_application.h"
#include "tests/support/drop_events.h"
#include "tests/support/private_dbus_session.h"
#include "tests/support/process_end.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kBusLauncher = "/usr/libexec/at-spi-bus-launcher";
const char* const kRegistry = "/usr/libexec/at-spi2-registryd";
const char* const kPython = "/usr/bin/python3";

// How long the tree may take to show a change: the bridge sends it on, the
// reader's libatspi takes it in, each in its own time.
const int kSettleMs = 10000;

bool isExecutable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

std::string onPath(const std::string& program)
{
    return QStandardPaths::findExecutable(QString::fromStdString(program)).toStdString();
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts `args` with its errors in `log` and, when `output` is given, its
// standard output on a pipe whose reading end lands there. The child is
// ended with this process, also when this one crashes or is killed.
pid_t spawn(const std::vector<std::string>& args, const std::string& log, int* output = nullptr)
{
    int pipeEnds[2] = {-1, -1};
    if (output && ::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return -1;
    std::vector<std::string> copies(args);
    std::vector<char*> argv;
    for (auto& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        const int errors = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (errors >= 0)
            ::dup2(errors, STDERR_FILENO);
        if (output)
            ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    if (output) {
        ::close(pipeEnds[1]);
        *output = pipeEnds[0];
    }
    return pid;
}

// What `fd` gives until its end, or until a line is complete when
// `oneLine`, within the deadline.
std::string readFrom(int fd, bool oneLine, Clock::time_point deadline)
{
    std::string got;
    char chunk[512];
    while (Clock::now() < deadline && !(oneLine && got.find('\n') != std::string::npos)) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 50) <= 0)
            continue;
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            break;
        got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
}

// Ends `pid` with SIGTERM, and with SIGKILL when that is not heeded.
void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (::waitpid(pid, nullptr, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The processes whose parent is this one, by name and id.
std::vector<std::string> children()
{
    std::vector<std::string> found;
    const std::string me = std::to_string(::getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string stat = fileText(entry.path() / "stat");
        const auto nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos)
            continue;
        // After the name: the state, then the parent's id.
        const auto fields = stat.substr(nameEnd + 2);
        const auto parent = fields.substr(2, fields.find(' ', 2) - 2);
        if (parent == me)
            found.push_back(stat.substr(stat.find('(') + 1, nameEnd - stat.find('(') - 1) + " (" +
                            entry.path().filename().string() + ")");
    }
    return found;
}

// A session bus of its own with at-spi2-core's bus launcher on it, and a
// runtime folder of its own where the launcher puts the accessibility bus.
// Nothing of the machine's own sessions is seen or touched. Whatever the
// launcher starts (the accessibility bus, the registry) is this process's
// to reap, so that the end can tell whether anything was left running.
class PrivateAccessibilityBus {
public:
    PrivateAccessibilityBus() = default;
    PrivateAccessibilityBus(const PrivateAccessibilityBus&) = delete;
    PrivateAccessibilityBus& operator=(const PrivateAccessibilityBus&) = delete;
    ~PrivateAccessibilityBus() { stopAll(); }

    // Empty when the bus is up; else what is missing or went wrong.
    std::string start()
    {
        if (const std::string missing = missingTool(); !missing.empty())
            return missing;
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        std::string pattern = std::filesystem::temp_directory_path() / "quillmark-atspi-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return "cannot make a runtime folder";
        runtimeDir_ = pattern;
        ::chmod(runtimeDir_.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
        // The launcher reads its settings through GSettings; in memory they
        // reach neither the user's dconf database nor a dconf service.
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        ::unsetenv("AT_SPI_BUS_ADDRESS");
        if (std::string fault = startSessionBus(); !fault.empty())
            return fault;
        return startLauncher();
    }

    // Stops the launcher and the bus, then waits for what they started to
    // end; gives what was still running and had to be killed.
    std::vector<std::string> stopAll()
    {
        stop(launcher_);
        launcher_ = -1;
        sessionBus_.stop();
        std::vector<std::string> strays;
        for (const QString& killed : sessionBus_.killedAtStop())
            strays.push_back(killed.toStdString());
        for (auto& stray : reapOrphans())
            strays.push_back(std::move(stray));
        if (!runtimeDir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(runtimeDir_, ignored);
            runtimeDir_.clear();
        }
        return strays;
    }

private:
    static std::string missingTool()
    {
        if (onPath("dbus-send").empty())
            return "dbus-send is not installed (package dbus-bin)";
        if (!isExecutable(kBusLauncher))
            return std::string(kBusLauncher) + " is not installed (package at-spi2-core)";
        if (!isExecutable(kRegistry))
            return std::string(kRegistry) + " is not installed (package at-spi2-core)";
        if (!isExecutable(kPython))
            return std::string(kPython) + " is not installed (package python3)";
        return {};
    }

    std::string log(const char* name) const { return runtimeDir_ + "/" + name + ".log"; }

    std::string startSessionBus()
    {
        QString error;
        if (!sessionBus_.start(QProcessEnvironment::systemEnvironment(), &error))
            return error.toStdString();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", sessionBus_.address().toLocal8Bit().constData(), 1);
        return {};
    }

    // The launcher comes before the program, as on a desktop, and is waited
    // for: a program that asked first would have the bus start a second one.
    std::string startLauncher()
    {
        launcher_ = spawn({kBusLauncher, "--launch-immediately"}, log("launcher"));
        if (launcher_ < 0)
            return "cannot start at-spi-bus-launcher";
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!launcherOnBus()) {
            if (Clock::now() > deadline || ::waitpid(launcher_, nullptr, WNOHANG) != 0)
                return "at-spi-bus-launcher did not take org.a11y.Bus: " + fileText(log("launcher"));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polls for its name
        }
        return {};
    }

    bool launcherOnBus() const
    {
        int reply = -1;
        const pid_t asker = spawn({onPath("dbus-send"), "--session", "--print-reply=literal",
                                   "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"},
                                  log("dbus-send"), &reply);
        if (asker < 0)
            return false;
        const std::string answer = readFrom(reply, false, Clock::now() + std::chrono::seconds(5));
        ::close(reply);
        stop(asker);
        return answer.find("true") != std::string::npos;
    }

    static std::vector<std::string> reapOrphans()
    {
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline) {
            const pid_t ended = ::waitpid(-1, nullptr, WNOHANG);
            if (ended < 0)
                return {};  // none left
            if (ended == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::vector<std::string> strays = children();
        for (const auto& stray : strays)
            ::kill(std::stoi(stray.substr(stray.rfind('(') + 1)), SIGKILL);
        while (::waitpid(-1, nullptr, 0) > 0) {
        }
        return strays;
    }

    std::string runtimeDir_;
    PrivateDbusSession sessionBus_;
    pid_t launcher_ = -1;
};

std::string busFault;

// The screen reader's side: atspi_reader.py in a process of its own, which
// answers each request with a reading of the whole application.
class ScreenReader {
public:
    bool start()
    {
        process_.start(QString::fromLatin1(kPython),
                       {QStringLiteral(ATSPI_READER), QStringLiteral("Quillmark")});
        return process_.waitForStarted();
    }

    void finish()
    {
        process_.closeWriteChannel();
        awaitOrKill(process_, 5000);
    }

    // The event loop goes on while the reader reads: the window answers its
    // calls from this thread. A loop of its own, not QTest's wait, which
    // sleeps between rounds and so before every answer.
    QJsonObject read()
    {
        process_.write("\n");
        QEventLoop waiting;
        QTimer::singleShot(20000, &waiting, &QEventLoop::quit);
        const auto answered = [&] {
            if (process_.canReadLine() || process_.state() == QProcess::NotRunning)
                waiting.quit();
        };
        const QMetaObject::Connection output = QObject::connect(&process_, &QProcess::readyReadStandardOutput, answered);
        const QMetaObject::Connection end = QObject::connect(&process_, &QProcess::finished, answered);
        answered();
        waiting.exec();
        QObject::disconnect(output);
        QObject::disconnect(end);
        if (!process_.canReadLine())
            return {{QStringLiteral("error"),
                     QStringLiteral("the reader did not answer: ") +
                         QString::fromLocal8Bit(process_.readAllStandardError())}};
        return QJsonDocument::fromJson(process_.readLine()).object();
    }

private:
    QProcess process_;
};

// What a screen reader reads after the name: the text, where the object
// has some, else the description.
QString readingOf(const QJsonObject& node)
{
    const QJsonValue text = node[QStringLiteral("text")];
    return text.isNull() ? node[QStringLiteral("description")].toString() : text.toString();
}

QString itemsOf(const QJsonObject& node)
{
    QStringList names;
    for (const QJsonValue child : node[QStringLiteral("children")].toArray())
        names << child[QStringLiteral("name")].toString();
    return names.join(QLatin1Char('\n'));
}

QString described(const QJsonObject& node)
{
    return node[QStringLiteral("role")].toString() + QStringLiteral(" '") + node[QStringLiteral("name")].toString() +
           QLatin1Char('\'');
}

void collect(const QJsonObject& node, const QString& role, const QString& name, QList<QJsonObject>& found,
             QStringList& seen)
{
    seen << described(node);
    if (node[QStringLiteral("role")].toString() == role && node[QStringLiteral("name")].toString() == name)
        found << node;
    for (const QJsonValue child : node[QStringLiteral("children")].toArray())
        collect(child.toObject(), role, name, found, seen);
}

}  // namespace

class AtspiTreeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void eachControlReadsByRoleAndName_data();
    void eachControlReadsByRoleAndName();
    void boxesReadWhatIsTyped_data();
    void boxesReadWhatIsTyped();
    void dropReadsTheCountTheFolderAndTheNames_data();
    void dropReadsTheCountTheFolderAndTheNames();

private:
    // Empty once the one object of `role` and `name` reads `expected`
    // through `read`; else what the last reading found.
    QString awaitReading(const QString& role, const QString& name, const QString& expected,
                         QString (*read)(const QJsonObject&) = readingOf);
    QString fault(const QJsonObject& answer, const QString& role, const QString& name, const QString& expected,
                  QString (*read)(const QJsonObject&)) const;
    void dropFiles(const QStringList& paths);

    ScreenReader reader_;
    std::unique_ptr<TForm1> form_;
};

void AtspiTreeTest::initTestCase()
{
    QVERIFY2(busFault.empty(), busFault.c_str());
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
             "needs a real X server: run under xvfb-run with QT_QPA_PLATFORM=xcb");
    QVERIFY2(reader_.start(), "cannot start /usr/bin/python3");
    // Qt puts the application on the bus with its first window; till then
    // the reader can only tell that the bus answers.
    const QJsonObject answer = reader_.read();
    QVERIFY2(answer.contains(QStringLiteral("applications")) || answer.contains(QStringLiteral("tree")),
             qPrintable(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
}

void AtspiTreeTest::cleanupTestCase()
{
    reader_.finish();
}

// Each case has a window of its own, as it starts.
void AtspiTreeTest::init()
{
    form_ = std::make_unique<TForm1>();
    Form1 = form_.get();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void AtspiTreeTest::cleanup()
{
    form_.reset();
    Form1 = nullptr;
}

QString AtspiTreeTest::awaitReading(const QString& role, const QString& name, const QString& expected,
                                    QString (*read)(const QJsonObject&))
{
    QString last;
    const bool readAsExpected = QTest::qWaitFor(
        [&] { return (last = fault(reader_.read(), role, name, expected, read)).isEmpty(); }, kSettleMs);
    return readAsExpected ? QString() : last;
}

QString AtspiTreeTest::fault(const QJsonObject& answer, const QString& role, const QString& name,
                             const QString& expected, QString (*read)(const QJsonObject&)) const
{
    if (!answer.contains(QStringLiteral("tree")))
        return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    QList<QJsonObject> found;
    QStringList seen;
    collect(answer[QStringLiteral("tree")].toObject(), role, name, found, seen);
    const QString wanted = role + QStringLiteral(" '") + name + QLatin1Char('\'');
    if (found.isEmpty())
        return wanted + QStringLiteral(" is not on the bus; the tree holds ") + seen.join(QStringLiteral(", "));
    if (found.size() > 1)
        return wanted + QStringLiteral(" is on the bus %1 times").arg(found.size());
    const QString reading = read(found.front());
    if (reading != expected)
        return wanted + QStringLiteral(" reads '%1', not '%2'").arg(reading, expected);
    return {};
}

void AtspiTreeTest::eachControlReadsByRoleAndName_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reading");

    QTest::newRow("the window") << "frame" << "Quillmark v1.0" << "";
    QTest::newRow("the list") << "list" << "Files" << "";
    QTest::newRow("the prefix box, empty") << "text" << "Prefix" << "";
    QTest::newRow("the suffix box") << "text" << "Suffix" << ".jpeg";
    QTest::newRow("Rename") << "push button" << "Rename !" << "";
    QTest::newRow("Close, without its ampersand") << "push button" << "Fermer" << "";
    // The buttons that take no focus read their keys.
    QTest::newRow("Remove") << "push button" << "Remove" << "Removes the selected files from the list (Delete)";
    QTest::newRow("Up") << "push button" << "Up" << "Moves the selected files up (Alt+Up)";
    QTest::newRow("Down") << "push button" << "Down" << "Moves the selected files down (Alt+Down)";
    QTest::newRow("the menu's Undo rename") << "menu item" << "Undo rename"
                                            << "Gives the files of the last rename their old names back (Ctrl+Z)";
    QTest::newRow("the menu's About") << "menu item" << "About" << "";
    QTest::newRow("the count, empty") << "label" << "Total files" << "";
    QTest::newRow("the folder, empty") << "label" << "Current dir" << "";
    QTest::newRow("a caption") << "label" << "Prefix :" << "";
}

void AtspiTreeTest::eachControlReadsByRoleAndName()
{
    QFETCH(QString, role);
    QFETCH(QString, name);
    QFETCH(QString, reading);
    const QString fault = awaitReading(role, name, reading);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void AtspiTreeTest::boxesReadWhatIsTyped_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");

    QTest::newRow("a prefix") << "prefixEdt" << "trip-" << "Prefix";
    QTest::newRow("another suffix") << "suffixEdt" << ".jpg" << "Suffix";
    QTest::newRow("accented letters") << "prefixEdt" << QStringLiteral("été ") << "Prefix";
    QTest::newRow("an ampersand, read as typed") << "prefixEdt" << "rock & roll-" << "Prefix";
}

// Read once before the typing, so that the reader holds the box already and
// has to be told of the change.
void AtspiTreeTest::boxesReadWhatIsTyped()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, name);
    auto* edit = form_->findChild<QLineEdit*>(box);
    QVERIFY(edit);
    QString fault = awaitReading(QStringLiteral("text"), name, edit->text());
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    edit->setFocus();
    edit->selectAll();
    // By characters, as an input method hands them over: QTest's key
    // clicks take ASCII only.
    for (const QChar letter : typed) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(edit, &press);
    }
    QCOMPARE(edit->text(), typed);
    fault = awaitReading(QStringLiteral("text"), name, typed);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// The list a drag offers, as a file manager writes it.
void AtspiTreeTest::dropFiles(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = form_->rect().center();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QVERIFY(sendDrop(form_.get(), data, at, offered) != Qt::IgnoreAction);
}

void AtspiTreeTest::dropReadsTheCountTheFolderAndTheNames_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("folderRead");

    QTest::newRow("three photos") << "trip" << QStringList{"b.jpg", "a.jpg", "c d.jpg"} << "3" << "trip";
    QTest::newRow("one, in a folder whose ampersand shows as an underline")
        << "rock&roll" << QStringList{QStringLiteral("été.jpg")} << "1" << "rockroll";
}

// Read once before the drop, so that the reader holds the labels and the
// list already and has to be told of the change.
void AtspiTreeTest::dropReadsTheCountTheFolderAndTheNames()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, names);
    QFETCH(QString, count);
    QFETCH(QString, folderRead);
    const QString label = QStringLiteral("label");
    QString fault = awaitReading(label, QStringLiteral("Total files"), QString());
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    fault = awaitReading(QStringLiteral("list"), QStringLiteral("Files"), QString(), itemsOf);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    const QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QDir photos(scratch.filePath(folder));
    QVERIFY(photos.mkpath(QStringLiteral(".")));
    QStringList paths;
    for (const QString& name : names) {
        QFile file(photos.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        paths << file.fileName();
    }
    dropFiles(paths);
    QCOMPARE(form_->fileList.count(), names.size());

    fault = awaitReading(label, QStringLiteral("Total files"), count);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    fault = awaitReading(label, QStringLiteral("Current dir"), scratch.filePath(folderRead) + QLatin1Char('/'));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    fault = awaitReading(QStringLiteral("list"), QStringLiteral("Files"), names.join(QLatin1Char('\n')), itemsOf);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

int main(int argc, char** argv)
{
    // Before the application: Qt looks for the accessibility bus as it starts.
    PrivateAccessibilityBus bus;
    busFault = bus.start();
    ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    int status = 0;
    {
        QuillmarkApplication app(argc, argv);
        AtspiTreeTest test;
        status = QTest::qExec(&test, argc, argv);
    }
    const std::vector<std::string> strays = bus.stopAll();
    for (const auto& stray : strays)
        std::cout << "FAIL!  : left running after the test, and killed: " << stray << '\n';
    return strays.empty() ? status : 1;
}

#include "atspi_tree_test.moc"
