/*
 * Runs a sway without a screen in a folder of its own, and lets a test place windows and look at
 * pixels. start() makes the folder, writes the config, spawns sway and waits for two sockets: the
 * Wayland one that grim draws from and the IPC one that swaymsg talks to. The other methods need
 * both. pid_ names the IPC socket as well as the process to end, so it must be that of sway
 * itself. windowRect() and placeWindow() go through message(), and colourAt() through
 * screenshot().
 */
#include "tests/desktop/harness/sway_session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The first socket that libwayland's automatic naming gives, once it is
// there (its lock file aside).
std::string waylandSocketIn(const std::string& runtimeDir)
{
    // With an error code, a folder that cannot be listed gives an empty result and no exception.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(runtimeDir, error)) {
        const std::string name = entry.path().filename();
        // "wayland-1" is taken and "wayland-1.lock" is not.
        if (name.starts_with("wayland-") && !name.ends_with(".lock") && fs::is_socket(entry.status()))
            return entry.path();
    }
    return {};
}

std::optional<QRect> findWindow(const QJsonObject& node, const QString& appId, const QString& title)
{
    // Windows on a workspace that is not shown are passed over. An empty title accepts any title.
    if (node.value(QStringLiteral("app_id")).toString() == appId && node.value(QStringLiteral("visible")).toBool() &&
        (title.isEmpty() || node.value(QStringLiteral("name")).toString() == title)) {
        // window_rect is relative to rect: a rect at 100,50 with a window_rect at 2,3 of 400x300
        // gives 102,53 and 400x300, the place of the window's content on the screen.
        const QJsonObject rect = node.value(QStringLiteral("rect")).toObject();
        const QJsonObject inner = node.value(QStringLiteral("window_rect")).toObject();
        return QRect(rect.value(QStringLiteral("x")).toInt() + inner.value(QStringLiteral("x")).toInt(),
                     rect.value(QStringLiteral("y")).toInt() + inner.value(QStringLiteral("y")).toInt(),
                     inner.value(QStringLiteral("width")).toInt(), inner.value(QStringLiteral("height")).toInt());
    }
    // sway lists floating windows apart from tiled ones. The config makes windows float, so
    // without the second list they would not be found.
    for (const char* children : {"nodes", "floating_nodes"})
        for (const auto child : node.value(QLatin1String(children)).toArray())
            if (const auto found = findWindow(child.toObject(), appId, title))
                return found;
    return std::nullopt;
}

}  // namespace

SwaySession::~SwaySession()
{
    // The test for a positive ID matters: kill() with -1 signals every process that the user may
    // signal, and with 0 the whole process group. Waiting afterwards reaps sway and keeps the
    // runtime folder in use no longer than needed.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

// No bar, no borders, no focus that follows the pointer: nothing moves a
// window or changes what is under the pointer but the test. Every window
// floats, so that it stays where the test puts it.
bool SwaySession::writeConfig() const
{
    std::ofstream config(configPath());
    // Position 0 0 puts the output at the layout's origin, so a place given to a window is also
    // its place in a screenshot.
    config << "output HEADLESS-1 resolution " << output_.width() << 'x' << output_.height() << " position 0 0\n"
           << "xwayland disable\n"
           << "default_border none\n"
           << "default_floating_border none\n"
           << "focus_follows_mouse no\n"
           << "mouse_warping none\n"
           << "for_window [app_id=\".*\"] floating enable\n";
    return config.good();
}

bool SwaySession::start(const std::string& folder, QSize output, std::string* error)
{
    // Stored first, because writeConfig() and spawn() read these members and take no arguments.
    folder_ = folder;
    output_ = output;
    runtimeDir_ = folder + "/runtime";
    std::error_code made;
    // A folder that is already there counts as no error.
    fs::create_directories(runtimeDir_, made);
    // The protocol asks for a runtime folder that only its user can enter.
    if (made || ::chmod(runtimeDir_.c_str(), 0700) != 0 || !writeConfig()) {
        *error = "cannot make the session's folder " + folder;
        return false;
    }
    if (!spawn()) {
        *error = "sway is needed (Debian package sway), and did not start";
        return false;
    }
    if (!waitForSockets()) {
        *error = "sway did not come up:\n" + log();
        return false;
    }
    return true;
}

// With an environment of its own: nothing of a session that the test was
// started in reaches it. Its log goes to a file.
bool SwaySession::spawn()
{
    // PATH is the one value taken over from the test's environment, so that sway and what it runs
    // can be found.
    const char* path = std::getenv("PATH");
    std::vector<std::string> env{"PATH=" + std::string(path ? path : "/usr/bin:/bin"),
                                 "HOME=" + folder_,
                                 "XDG_RUNTIME_DIR=" + runtimeDir_,
                                 "XDG_CONFIG_HOME=" + folder_ + "/config-home",
                                 "WLR_BACKENDS=headless",
                                 "WLR_LIBINPUT_NO_DEVICES=1",
                                 "WLR_RENDERER=pixman",
                                 "WLR_HEADLESS_OUTPUTS=1"};
    std::vector<std::string> args{"sway", "--config", configPath()};
    // These hold pointers into the strings of `args` and `env`, so neither may change from here
    // until the spawn. Each array has to end with a null pointer.
    std::vector<char*> argv;
    std::vector<char*> envp;
    for (auto& a : args)
        argv.push_back(a.data());
    for (auto& e : env)
        envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    // The order counts: stdout is opened on the log first and stderr is then made a copy of it.
    // The other way round, stderr would stay where the test's own output goes.
    posix_spawn_file_actions_t toLog;
    ::posix_spawn_file_actions_init(&toLog);
    ::posix_spawn_file_actions_addopen(&toLog, STDOUT_FILENO, logPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_adddup2(&toLog, STDOUT_FILENO, STDERR_FILENO);
    const int spawned = ::posix_spawnp(&pid_, "sway", &toLog, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&toLog);
    // A failed spawn leaves the ID unspecified, and the destructor must not signal whatever number
    // is in there.
    if (spawned != 0)
        pid_ = -1;
    return spawned == 0;
}

bool SwaySession::waitForSockets()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The IPC socket is looked for by its exact name, the Wayland one by search, as its number is
    // not known beforehand.
    while (waylandSocket_.empty() || !fs::exists(ipcSocket().toStdString())) {
        // waitpid() with WNOHANG gives 0 while sway runs, so any other value ends the wait early,
        // without using up the 20 seconds.
        if (std::chrono::steady_clock::now() > deadline || ::waitpid(pid_, nullptr, WNOHANG) != 0) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // polls for its sockets
        waylandSocket_ = waylandSocketIn(runtimeDir_);
    }
    return true;
}

// sway names its socket after its user and its pid.
QString SwaySession::ipcSocket() const
{
    // User 1000 and process 4242 give sway-ipc.1000.4242.sock. This holds because spawn() starts
    // sway directly, with no shell in between whose ID would be stored.
    return QStringLiteral("%1/sway-ipc.%2.%3.sock")
        .arg(QString::fromStdString(runtimeDir_))
        .arg(::getuid())
        .arg(pid_);
}

QByteArray SwaySession::message(const QStringList& args) const
{
    QProcess swaymsg;
    // The socket is named outright, so a sway that the test itself runs under is never addressed.
    swaymsg.start(QStringLiteral("swaymsg"), QStringList{QStringLiteral("--socket"), ipcSocket()} + args);
    if (!swaymsg.waitForFinished(10000) || swaymsg.exitStatus() != QProcess::NormalExit ||
        swaymsg.exitCode() != 0)
        return {};
    return swaymsg.readAllStandardOutput();
}

std::optional<QRect> SwaySession::windowRect(const QString& appId, const QString& title) const
{
    // A failed message gives no bytes, which parse to an empty object, and the search then finds
    // no window.
    const auto tree = QJsonDocument::fromJson(message({QStringLiteral("-t"), QStringLiteral("get_tree")}));
    return findWindow(tree.object(), appId, title);
}

bool SwaySession::placeWindow(const QString& appId, QRect place, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    // A window that has only just mapped may still take its own size once.
    int settled = 0;
    while (!deadline.hasExpired()) {
        const auto shown = windowRect(appId);
        // No window compares unequal to any place, so one that has not appeared yet is simply
        // waited for.
        if (shown == place) {
            // Three matches in a row are asked for; with the pauses of 100 ms, the place has held
            // for at least 200 ms. A mismatch starts the count again.
            if (++settled == 3)
                return true;
        } else {
            settled = 0;
            // Sent again on each round until the place is right. The ID is escaped because sway
            // reads it as a pattern, where a dot would match any character.
            if (shown)
                message({QStringLiteral("[app_id=\"^%1$\"] resize set %2 %3, move position %4 %5")
                             .arg(QRegularExpression::escape(appId))
                             .arg(place.width())
                             .arg(place.height())
                             .arg(place.x())
                             .arg(place.y())});
        }
        const QDeadlineTimer pause(100);
        while (!pause.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);  // the window may be ours
    }
    return false;
}

QByteArray SwaySession::screenshot(QRect region) const
{
    QStringList args;
    // A default QRect is not valid and leaves the option out, which captures the whole output. A
    // region at 10,20 of 300x200 becomes "10,20 300x200".
    if (region.isValid())
        args << QStringLiteral("-g")
             << QStringLiteral("%1,%2 %3x%4").arg(region.x()).arg(region.y()).arg(region.width()).arg(region.height());
    // The dash makes grim write the PNG to its standard output, where it is read below.
    args << QStringLiteral("-");
    QProcess grim;
    // Unlike sway, grim gets the test's own environment, with just the two variables changed that
    // lead it to this session.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    grim.setProcessEnvironment(env);
    grim.start(QStringLiteral("grim"), args);
    if (!grim.waitForFinished(20000) || grim.exitCode() != 0)
        return {};
    return grim.readAllStandardOutput();
}

QColor SwaySession::colourAt(QPoint p) const
{
    // One pixel is captured, so it lies at 0,0 of the image whatever `p` is. A failed capture
    // gives an invalid colour, which differs from black.
    const QImage shot = QImage::fromData(screenshot(QRect(p, QSize(1, 1))), "PNG");
    return shot.isNull() ? QColor() : shot.pixelColor(0, 0);
}

std::string SwaySession::log() const
{
    // Can be read while sway runs and gives what it has written so far; a log that cannot be
    // opened reads as empty.
    std::ifstream in(logPath());
    return std::string(std::istreambuf_iterator<char>(in), {});
}
