// The program started with files as arguments: raw argv bytes go to the
// program's own entry, each case in a forked child with a QApplication of
// its own, on Qt's offscreen platform, with kio-fuse's stand-in on a private
// bus. The child writes what the window shows (the list, the labels, the
// boxes, the layout direction) once the event loop has run and every box is
// answered, then closes the window.

#include "app/controls/access_label.h"
#include "app/controls/bitmap_button.h"
#include "app/display/display_text.h"
#include "app/program/run_quillmark.h"
#include "app/window/main.h"
#include "app/window/quillmark_application.h"
#include "core/command_line.h"
#include "tests/app/kio_fuse_stand_in.h"
#include "tests/support/byte_text.h"
#include "tests/support/child_process.h"
#include "tests/support/message_box_catcher.h"
#include "tests/support/spawned_process.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QDataStream>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using Strings = std::vector<std::string>;
Q_DECLARE_METATYPE(Strings)

namespace {

std::string realPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string thisHost()
{
    char name[HOST_NAME_MAX + 1] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// One component at a time, so that a folder whose path is longer than
// PATH_MAX can be entered too.
bool enterFolder(const std::string& folder)
{
    if (::chdir("/") != 0)
        return false;
    for (std::size_t start = 0; start < folder.size();) {
        const auto end = std::min(folder.find('/', start), folder.size());
        const std::string component = folder.substr(start, end - start);
        if (!component.empty() && ::chdir(component.c_str()) != 0)
            return false;
        start = end + 1;
    }
    return true;
}

// Whether this machine tells a process its folder when the folder's path is
// longer than PATH_MAX: the kernel does, qemu's s390x emulation does not.
bool toldAFolderLongerThanPathMax(const std::string& folder)
{
    const int back = ::open(".", O_RDONLY | O_DIRECTORY);
    bool told = false;
    if (back >= 0 && enterFolder(folder)) {
        std::error_code error;
        told = std::filesystem::current_path(error).string() == folder && !error;
    }
    if (back >= 0) {
        [[maybe_unused]] const int returned = ::fchdir(back);
        ::close(back);
    }
    return told;
}

// A chain of folders below `base`, each of a long name, whose path is longer
// than PATH_MAX; made and removed through descriptors, as no single path
// may name its deepest folder.
class DeepFolder {
public:
    static constexpr int depth = 24;
    static constexpr std::size_t nameLength = 200;

    explicit DeepFolder(const std::string& base) : base_(base)
    {
        int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
        path_ = base;
        for (int level = 0; level < depth && fd >= 0; ++level) {
            const std::string name = component(level);
            ::mkdirat(fd, name.c_str(), 0755);
            const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
            path_ += "/" + name;
        }
        deepest_ = fd;
    }
    ~DeepFolder()
    {
        if (deepest_ >= 0)
            ::close(deepest_);
        // Down the chain again through descriptors, removed from the bottom up.
        removeBelow(::open(base_.c_str(), O_RDONLY | O_DIRECTORY), 0);
    }
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;

    const std::string& path() const { return path_; }
    bool addFile(const std::string& name) const
    {
        const int fd = ::openat(deepest_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        return fd >= 0 && ::close(fd) == 0;
    }

private:
    static std::string component(int level) { return std::string(nameLength, char('a' + level % 26)); }

    // Empties the folder open at `fd` (at `level` in the chain) and closes it.
    static void removeBelow(int fd, int level)
    {
        if (fd < 0)
            return;
        if (level < depth) {
            const std::string name = component(level);
            removeBelow(::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY), level + 1);
            ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
        } else if (DIR* dir = ::fdopendir(::dup(fd))) {
            std::vector<std::string> names;
            while (const dirent* entry = ::readdir(dir))
                if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                    names.emplace_back(entry->d_name);
            ::closedir(dir);
            for (const auto& name : names)
                ::unlinkat(fd, name.c_str(), 0);
        }
        ::close(fd);
    }

    std::string base_;
    std::string path_;
    int deepest_ = -1;
};

// What the window showed, as the child saw it.
struct Shown {
    QList<QByteArray> entries;
    QByteArray curDir;
    QString infoLbl;
    QString totLbl;
    QStringList boxes;
    bool rightToLeft = false;
};

QDataStream& operator<<(QDataStream& out, const Shown& s)
{
    return out << s.entries << s.curDir << s.infoLbl << s.totLbl << s.boxes << s.rightToLeft;
}

QDataStream& operator>>(QDataStream& in, Shown& s)
{
    return in >> s.entries >> s.curDir >> s.infoLbl >> s.totLbl >> s.boxes >> s.rightToLeft;
}

struct Run {
    Strings arguments;        // after argv[0]
    std::string workingDir;   // the child's folder
    std::string renamePrefix; // when not empty, Rename is pressed with it
};

// Once no box is open any more: Rename if asked, then what shows, then the
// window closes.
void recordWhenSettled(TForm1& form, MessageBoxCatcher& catcher, const Run& run, const QString& resultFile)
{
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(10, &form, [&form, &catcher, run, resultFile] {
            recordWhenSettled(form, catcher, run, resultFile);
        });
        return;
    }
    if (!run.renamePrefix.empty()) {
        form.prefixEdt->setText(QString::fromStdString(run.renamePrefix));
        form.renameBttn->click();
    }
    Shown shown;
    for (int i = 0; i < form.fileList.count(); ++i)
        shown.entries.append(bytes(form.fileList.entry(i)));
    shown.curDir = bytes(form.fileList.curDir());
    shown.infoLbl = form.infoLbl->text();
    shown.totLbl = form.totLbl->text();
    for (const auto& box : catcher.seen())
        shown.boxes.append(box.text);
    shown.rightToLeft = form.isRightToLeft() || QGuiApplication::isRightToLeft();
    QFile file(resultFile);
    if (file.open(QIODevice::WriteOnly)) {
        QDataStream out(&file);
        out << shown;
    }
    form.close();
}

// The program in a child, with `run`'s argv as bytes.
bool runProgram(const Run& run, const std::string& busAddress, Shown* shown, QByteArray* failure)
{
    const TempDir results;
    const QString resultFile = QString::fromStdString(results.path() + "shown");
    const ChildOutcome outcome = runInChild(
        [&]() -> int {
            if (!enterFolder(run.workingDir))
                return 10;
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
            std::vector<std::string> argv{"quillmark"};
            argv.insert(argv.end(), run.arguments.begin(), run.arguments.end());
            std::vector<char*> raw;
            for (auto& argument : argv)
                raw.push_back(argument.data());
            raw.push_back(nullptr);
            RunHooks hooks;
            hooks.windowShown = [&](TForm1& form) {
                // Goes with the window, before the application.
                auto* catcher = new MessageBoxCatcher;
                catcher->setParent(&form);
                QMetaObject::invokeMethod(
                    &form, [&form, catcher, &run, resultFile] { recordWhenSettled(form, *catcher, run, resultFile); },
                    Qt::QueuedConnection);
            };
            return runQuillmark(static_cast<int>(argv.size()), raw.data(), hooks);
        },
        ChildLimits{60, 0});
    if (!outcome.exited || outcome.status != 0) {
        *failure = "the program " + bytes(outcome.describe());
        return false;
    }
    QFile file(resultFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *failure = "the program showed nothing";
        return false;
    }
    QDataStream in(&file);
    in >> *shown;
    return true;
}

}  // namespace

class ArgumentsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void listsTheArgumentsAsADropWould_data();
    void listsTheArgumentsAsADropWould();
    void renamesANameThatIsNotUtf8();
    void takesARelativeArgumentInAFolderLongerThanPathMax();
    void tellsAnErrorBeforeTheEventLoopOnStandardError_data();
    void tellsAnErrorBeforeTheEventLoopOnStandardError();
    void answersOptionsWithoutADisplay_data();
    void answersOptionsWithoutADisplay();

private:
    KioFuseStandIn kioFuse_;
};

// The parent never connects to the bus: its children each do, after the fork.
void ArgumentsTest::initTestCase()
{
    QString error;
    QVERIFY2(kioFuse_.start(&error), qPrintable(error));
    qputenv("XDG_RUNTIME_DIR", kioFuse_.runtimeDir().toLocal8Bit());
}

void ArgumentsTest::cleanupTestCase()
{
    kioFuse_.stop();
}

void ArgumentsTest::listsTheArgumentsAsADropWould_data()
{
    QTest::addColumn<Strings>("files");      // made in the photo folder first ("trip/" a folder)
    QTest::addColumn<QByteArray>("cwd");     // the program's folder, below the photo folder
    QTest::addColumn<Strings>("arguments");  // "$F" stands for the photo folder
    QTest::addColumn<Strings>("entries");
    QTest::addColumn<QByteArray>("curDir");  // "$F" as above; also what infoLbl shows
    QTest::addColumn<QString>("box");        // "$F" as above; empty: none
    QTest::addColumn<bool>("rightToLeft");

    const Strings photos{"IMG_1.JPG", "IMG_2.JPG", "trip/", "trip/IMG_3.JPG"};
    const std::string host = thisHost();

    QTest::newRow("no arguments") << photos << QByteArray() << Strings{} << Strings{} << QByteArray() << QString()
                                  << false;
    QTest::newRow("absolute paths, in their order")
        << photos << QByteArray() << Strings{"$F/IMG_2.JPG", "$F/IMG_1.JPG"} << Strings{"IMG_2.JPG", "IMG_1.JPG"}
        << QByteArray("$F/") << QString() << false;
    QTest::newRow("relative paths; the folder is the last one's")
        << photos << QByteArray("trip") << Strings{"../IMG_1.JPG", "./IMG_3.JPG"}
        << Strings{"IMG_1.JPG", "IMG_3.JPG"} << QByteArray("$F/trip/") << QString() << false;
    QTest::newRow("file URLs with escapes")
        << Strings{"a b#%&.jpg", "\xc3\xa9t\xc3\xa9.jpg", "c.jpg"} << QByteArray()
        << Strings{"file://$F/a%20b%23%25%26.jpg", "file://localhost$F/%C3%A9t%C3%A9.jpg", "file://" + host + "$F/c.jpg"}
        << Strings{"a b#%&.jpg", "\xc3\xa9t\xc3\xa9.jpg", "c.jpg"} << QByteArray("$F/") << QString() << false;
    QTest::newRow("a name that is not UTF-8")
        << Strings{"\xe9t\xe9.jpg"} << QByteArray() << Strings{"\xe9t\xe9.jpg"} << Strings{"\xe9t\xe9.jpg"}
        << QByteArray("$F/") << QString() << false;
    QTest::newRow("names with a newline, a space, #, % and &")
        << Strings{"a\nb.jpg", "#1 %41 &.jpg"} << QByteArray() << Strings{"a\nb.jpg", "#1 %41 &.jpg"}
        << Strings{"a\nb.jpg", "#1 %41 &.jpg"} << QByteArray("$F/") << QString() << false;
    QTest::newRow("names beginning with - after --")
        << Strings{"-IMG_1.JPG", "--help", "-platform"} << QByteArray()
        << Strings{"--", "-IMG_1.JPG", "--help", "-platform"} << Strings{"-IMG_1.JPG", "--help", "-platform"}
        << QByteArray("$F/") << QString() << false;
    QTest::newRow("a file named -reverse after --")
        << Strings{"-reverse"} << QByteArray() << Strings{"--", "-reverse"} << Strings{"-reverse"}
        << QByteArray("$F/") << QString() << false;
    // Qt's own options before -- still reach Qt.
    QTest::newRow("-reverse before -- is Qt's")
        << photos << QByteArray() << Strings{"-reverse", "IMG_1.JPG"} << Strings{"IMG_1.JPG"} << QByteArray("$F/")
        << QString() << true;
    QTest::newRow("a missing file")
        << photos << QByteArray() << Strings{"IMG_1.JPG", "IMG_9.JPG", "a\nb.jpg"} << Strings{"IMG_1.JPG"}
        << QByteArray("$F/")
        << QStringLiteral("2 of 3 arguments could not be listed:\nIMG_9.JPG: No such file or directory\n"
                          "a\\nb.jpg: No such file or directory.")
        << false;
    // Enough of one folder for the intake to read the folder once.
    Strings many, manyListed, manyArguments;
    for (int i = 1; i <= 20; ++i) {
        const std::string name = "IMG_" + std::to_string(i) + ".JPG";
        if (i != 7)
            many.push_back(name);
        if (i != 7 && i != 13)
            manyListed.push_back(name);
        manyArguments.push_back(i == 13 ? "$F/" + name + "/" : name);
    }
    QTest::newRow("twenty of one folder, one missing, one not a folder")
        << many << QByteArray() << manyArguments << manyListed << QByteArray("$F/")
        << QStringLiteral("2 of 20 arguments could not be listed:\nIMG_7.JPG: No such file or directory\n"
                          "$F/IMG_13.JPG/: Not a directory.")
        << false;
    // The limit of the error box's lines, then the count of the rest.
    Strings goneArguments{"IMG_1.JPG"};
    QString goneReport = QStringLiteral("21 of 22 arguments could not be listed:\n");
    for (int i = 1; i <= 21; ++i) {
        goneArguments.push_back("gone_" + std::to_string(i));
        if (i <= 20)
            goneReport += QStringLiteral("gone_%1: No such file or directory\n").arg(i);
    }
    goneReport += QStringLiteral("... and 1 more.");
    QTest::newRow("twenty-one missing: the report is cut after twenty")
        << photos << QByteArray() << goneArguments << Strings{"IMG_1.JPG"} << QByteArray("$F/") << goneReport
        << false;
    QTest::newRow("a folder") << photos << QByteArray() << Strings{"IMG_1.JPG", "trip/"}
                              << Strings{"IMG_1.JPG", "trip"} << QByteArray("$F/") << QString() << false;
    QTest::newRow("remote URLs through the kio-fuse stand-in")
        << photos << QByteArray()
        << Strings{"IMG_1.JPG", "ftp://127.0.0.1:2121/IMG_0001.jpg", "ftp://alice:secret@127.0.0.1:2121/missing.jpg"}
        << Strings{"IMG_1.JPG", "IMG_0001.jpg"} << QByteArray("/fake-kio-fuse/127.0.0.1:2121/")
        << QStringLiteral("1 of 3 arguments could not be listed:\nftp://alice@127.0.0.1:2121/missing.jpg: the "
                          "desktop could not make it local (No such file or directory)")
        << false;
    QTest::newRow("a host that is not this machine")
        << photos << QByteArray() << Strings{"IMG_2.JPG", "file://nas/p/a.jpg"} << Strings{"IMG_2.JPG"}
        << QByteArray("$F/")
        << QStringLiteral("1 of 2 arguments could not be listed:\nfile://nas/p/a.jpg: a remote host in a file:// URL.")
        << false;
    QTest::newRow("nothing that can be listed")
        << photos << QByteArray() << Strings{"", "IMG_9.JPG", "https://example.org/missing.jpg"} << Strings{}
        << QByteArray()
        << QStringLiteral("None of the arguments could be listed:\n'': an empty argument names no file\n"
                          "IMG_9.JPG: No such file or directory\nhttps://example.org/missing.jpg: the desktop "
                          "could not make it local (No such file or directory)")
        << false;
}

void ArgumentsTest::listsTheArgumentsAsADropWould()
{
    QFETCH(Strings, files);
    QFETCH(QByteArray, cwd);
    QFETCH(Strings, arguments);
    QFETCH(Strings, entries);
    QFETCH(QByteArray, curDir);
    QFETCH(QString, box);
    QFETCH(bool, rightToLeft);

    const TempDir photos;
    const std::string folder = realPath(photos.path());
    for (const auto& name : files) {
        if (name.ends_with('/'))
            QVERIFY(::mkdir((folder + "/" + name).c_str(), 0755) == 0);
        else
            QVERIFY(std::ofstream(folder + "/" + name).good());
    }
    const auto withFolder = [&](std::string text) {
        for (auto at = text.find("$F"); at != std::string::npos; at = text.find("$F", at + folder.size()))
            text.replace(at, 2, folder);
        return text;
    };
    for (auto& argument : arguments)
        argument = withFolder(argument);
    const std::string expectedDir = withFolder(curDir.toStdString());

    Shown shown;
    QByteArray failure;
    const Run run{arguments, folder + "/" + cwd.toStdString(), {}};
    QVERIFY2(runProgram(run, kioFuse_.busAddress().toStdString(), &shown, &failure), failure.constData());

    QCOMPARE(joined(Strings(shown.entries.begin(), shown.entries.end())), joined(entries));
    QCOMPARE(shown.curDir, bytes(expectedDir));
    QCOMPARE(shown.infoLbl, bytesForDisplay(expectedDir));
    QCOMPARE(shown.totLbl, entries.empty() ? QString() : QString::number(entries.size()));
    box.replace(QStringLiteral("$F"), QString::fromStdString(folder));
    QCOMPARE(shown.boxes, box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(shown.rightToLeft, rightToLeft);
}

void ArgumentsTest::renamesANameThatIsNotUtf8()
{
    const TempDir photos;
    const std::string folder = realPath(photos.path());
    for (const std::string name : {"\xe9t\xe9.jpg", "IMG_2.JPG"})
        QVERIFY(std::ofstream(folder + "/" + name).good());

    Shown shown;
    QByteArray failure;
    const Run run{{"\xe9t\xe9.jpg", folder + "/IMG_2.JPG"}, folder, "Trip-"};
    QVERIFY2(runProgram(run, kioFuse_.busAddress().toStdString(), &shown, &failure), failure.constData());

    QCOMPARE(shown.boxes, QStringList{QStringLiteral("Files renamed ! :-)")});
    QCOMPARE(photos.names(), (std::set<std::string>{"Trip-1.jpeg", "Trip-2.jpeg"}));
}

// getcwd() needs a buffer of the path's length, which may pass PATH_MAX. The
// folder is known, so the argument is taken in it; the kernel then refuses
// a path that long, and the box says so, not that the folder is unknown.
void ArgumentsTest::takesARelativeArgumentInAFolderLongerThanPathMax()
{
    const TempDir photos;
    const DeepFolder deep(realPath(photos.path()));
    QVERIFY(deep.path().size() > PATH_MAX);
    QVERIFY(deep.addFile("IMG_1.JPG"));
    if (!toldAFolderLongerThanPathMax(deep.path()))
        QSKIP("this machine does not tell a program a folder longer than PATH_MAX");

    Shown shown;
    QByteArray failure;
    const Run run{{"IMG_1.JPG"}, deep.path(), {}};
    QVERIFY2(runProgram(run, kioFuse_.busAddress().toStdString(), &shown, &failure), failure.constData());
    QCOMPARE(shown.entries, QList<QByteArray>());
    QCOMPARE(shown.boxes, QStringList{QStringLiteral("None of the arguments could be listed:\nIMG_1.JPG: File name too long.")});
}

void ArgumentsTest::tellsAnErrorBeforeTheEventLoopOnStandardError_data()
{
    QTest::addColumn<bool>("standard");
    QTest::addColumn<QByteArray>("errors");
    QTest::newRow("a standard error") << true << QByteArray("The window could not start.\n");
    QTest::newRow("an unknown error") << false
                                      << QByteArray(QuillmarkApplication::unknownErrorMessage()) + ".\n";
}

// No event loop runs yet to show an error box in: the error goes to
// standard error, with its full stop, and the program ends with status 1.
void ArgumentsTest::tellsAnErrorBeforeTheEventLoopOnStandardError()
{
    QFETCH(bool, standard);
    QFETCH(QByteArray, errors);

    const TempDir streams;
    const std::string errorFile = streams.path() + "err";
    const ChildOutcome outcome = runInChild(
        [&]() -> int {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("DBUS_SESSION_BUS_ADDRESS", kioFuse_.busAddress().toStdString().c_str(), 1);
            if (!std::freopen(errorFile.c_str(), "w", stderr))
                return 10;
            std::vector<std::string> argv{"quillmark"};
            std::vector<char*> raw{argv[0].data(), nullptr};
            RunHooks hooks;
            hooks.windowShown = [standard](TForm1&) {
                if (standard)
                    throw std::runtime_error("The window could not start");
                throw 42;
            };
            return runQuillmark(1, raw.data(), hooks);
        },
        ChildLimits{60, 0});
    QVERIFY2(outcome.exited, outcome.describe().c_str());
    QCOMPARE(outcome.status, 1);
    QCOMPARE(bytes(streams.read("err")), errors);
}

void ArgumentsTest::answersOptionsWithoutADisplay_data()
{
    QTest::addColumn<Strings>("arguments");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");
    QTest::addColumn<int>("status");

    const QByteArray help = bytes(quillmark::helpText());
    const QByteArray hint = "Try 'quillmark --help' for more information.\n";
    QTest::newRow("--help") << Strings{"--help"} << help << QByteArray() << 0;
    QTest::newRow("-h, with files") << Strings{"a.jpg", "-h", "b.jpg"} << help << QByteArray() << 0;
    QTest::newRow("--help-all") << Strings{"--help-all"} << bytes(quillmark::helpText(true)) << QByteArray() << 0;
    QTest::newRow("--version") << Strings{"--version"} << QByteArray("Quillmark 1.0\n") << QByteArray() << 0;
    QTest::newRow("-v") << Strings{"-v"} << QByteArray("Quillmark 1.0\n") << QByteArray() << 0;
    QTest::newRow("an unknown option")
        << Strings{"--frobnicate", "a.jpg"} << QByteArray() << "quillmark: Unknown option 'frobnicate'.\n" + hint << 1;
    QTest::newRow("an unknown option beats --help")
        << Strings{"--help", "-x"} << QByteArray() << "quillmark: Unknown option 'x'.\n" + hint << 1;
    QTest::newRow("Qt's option without its value")
        << Strings{"-platform"} << QByteArray() << "quillmark: Missing value after '-platform'.\n" + hint << 1;
}

// Without DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM a QApplication could
// not start at all: the answers come before any.
void ArgumentsTest::answersOptionsWithoutADisplay()
{
    QFETCH(Strings, arguments);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);
    QFETCH(int, status);

    const TempDir streams;
    std::vector<std::string> command{"/bin/sh", "-c", "exec \"$@\" >\"$OUT\" 2>\"$ERR\"", "sh"};
#ifdef QUILLMARK_TEST_EMULATOR
    command.insert(command.end(), {QUILLMARK_TEST_EMULATOR});
#endif
    command.push_back(QUILLMARK_EXECUTABLE);
    command.insert(command.end(), arguments.begin(), arguments.end());
    SpawnedProcess::Options options;
    for (const std::string& variable : currentEnvironment())
        if (!variable.starts_with("DISPLAY=") && !variable.starts_with("WAYLAND_DISPLAY=") &&
            !variable.starts_with("QT_QPA_PLATFORM=") && !variable.starts_with("DBUS_SESSION_BUS_ADDRESS="))
            options.environment.push_back(variable);
    options.environment.push_back("OUT=" + streams.path() + "out");
    options.environment.push_back("ERR=" + streams.path() + "err");
    SpawnedProcess program;
    std::string failure;
    QVERIFY2(program.start(command, options, &failure), failure.c_str());
    QVERIFY2(program.waitForEnd(30000), "the program did not end: it waits in a window");
    QCOMPARE(bytes(streams.read("err")), errors);
    QCOMPARE(bytes(streams.read("out")), output);
    QCOMPARE(program.exitCode(), status);
}

QTEST_APPLESS_MAIN(ArgumentsTest)

#include "arguments_test.moc"
