/*
 * Starts a D-Bus session bus of its own in a given home folder, then a program on that bus, and
 * ends both together with what is left of their process group. startBus() has to succeed first: it
 * sets the home folder, the environment and the group id that startProgram() and stop() work from.
 * Both processes write to log files in the home folder, which log() reads back.
 */
#include "tests/app/file_manager_session.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <signal.h>
#include <unistd.h>

FileManagerSession::~FileManagerSession()
{
    stop();
}

bool FileManagerSession::startBus(const QString& home, const QProcessEnvironment& base, QString* error)
{
    home_ = home;
    const QDir dir(home);
    for (const char* sub : {".config", ".local/share", ".cache", "runtime"})
        if (!dir.mkpath(QLatin1String(sub))) {
            *error = QStringLiteral("cannot make %1 in %2").arg(QLatin1String(sub), home);
            return false;
        }
    // Mode 0700: the XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env_ = base;
    env_.insert(QStringLiteral("HOME"), home);
    env_.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral(".config")));
    env_.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral(".local/share")));
    env_.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral(".cache")));
    env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));

    const QString socket = dir.filePath(QStringLiteral("runtime/bus"));
    // The address is fixed before the daemon runs, so that the daemon itself, what it starts and
    // the later program all get the same one.
    env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + socket);
    bus_.setProcessEnvironment(env_);
    bus_.setStandardOutputFile(dir.filePath(QStringLiteral("bus.log")));
    bus_.setStandardErrorFile(dir.filePath(QStringLiteral("bus.log")), QIODevice::Append);
    // The bus leads a new process group, which everything it starts joins.
    bus_.setChildProcessModifier([] { ::setpgid(0, 0); });
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                QStringLiteral("--address=unix:path=") + socket});
    if (!bus_.waitForStarted()) {
        *error = QStringLiteral("dbus-daemon is needed (Debian package dbus): %1").arg(bus_.errorString());
        return false;
    }
    // The child made itself group leader, so its pid is also the group's id. A failure after this
    // point leaves group_ set, and stop() still ends the bus.
    group_ = bus_.processId();
    const QDeadlineTimer deadline(10000);
    // A started daemon does not listen yet; the socket file appears once it does. qWait() runs the
    // event loop, through which bus_ learns that the daemon has exited.
    while (!QFileInfo::exists(socket)) {
        if (deadline.hasExpired() || bus_.state() != QProcess::Running) {
            *error = QStringLiteral("the session bus did not come up: ") + QString::fromLocal8Bit(log());
            return false;
        }
        QTest::qWait(10);
    }
    return true;
}

bool FileManagerSession::startProgram(const QString& program, const QStringList& args, QString* error)
{
    const QDir dir(home_);
    program_.setProcessEnvironment(env_);
    program_.setWorkingDirectory(home_);
    program_.setStandardOutputFile(dir.filePath(QStringLiteral("program.log")));
    program_.setStandardErrorFile(dir.filePath(QStringLiteral("program.log")), QIODevice::Append);
    const pid_t group = static_cast<pid_t>(group_);
    // The program joins the bus's group, so that one signal in stop() reaches it and its children
    // too.
    program_.setChildProcessModifier([group] { ::setpgid(0, group); });
    program_.start(program, args);
    if (!program_.waitForStarted()) {
        *error = QStringLiteral("cannot start %1: %2").arg(program, program_.errorString());
        return false;
    }
    return true;
}

// The program first, so that it does not see its bus go away and complain;
// then the whole group, given time to end cleanly (a FUSE daemon unmounts
// on SIGTERM, and leaves a dead mount when killed); whoever is left then is
// killed. The ones that the bus started are reaped by UnprivilegedRun.
void FileManagerSession::stop()
{
    // kill() with a group of 0 would signal the test's own group. This also makes a second stop()
    // do nothing.
    if (group_ <= 0)
        return;
    const pid_t group = static_cast<pid_t>(group_);
    group_ = 0;
    stopProgram();
    ::kill(-group, SIGTERM);
    const QDeadlineTimer deadline(5000);
    // Signal 0 is not delivered; it only tells whether the group still has a member. A process
    // that ended but was not reaped counts as one, so the wait must let Qt reap the bus.
    while (::kill(-group, 0) == 0 && !deadline.hasExpired())
        QTest::qWait(20);
    ::kill(-group, SIGKILL);
    program_.waitForFinished(3000);
    bus_.waitForFinished(3000);
}

// Ends just the process that startProgram() started, by SIGTERM and after 3 s by SIGKILL; the bus
// and the rest of the group go on.
void FileManagerSession::stopProgram()
{
    if (program_.state() == QProcess::NotRunning)
        return;
    program_.terminate();
    if (!program_.waitForFinished(3000)) {
        program_.kill();
        program_.waitForFinished();
    }
}

// A log that cannot be opened is left out, so a bus that fails before any program ran still gives
// its own words.
QByteArray FileManagerSession::log() const
{
    QByteArray text;
    for (const char* name : {"program.log", "bus.log"}) {
        QFile file(QDir(home_).filePath(QLatin1String(name)));
        if (file.open(QIODevice::ReadOnly))
            text += "== " + QByteArray(name) + '\n' + file.readAll();
    }
    return text;
}
