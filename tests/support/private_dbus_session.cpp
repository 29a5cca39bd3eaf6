#include "tests/support/private_dbus_session.h"

#include "tests/support/mount_info.h"
#include "tests/support/poll_until.h"
#include "tests/support/spawn_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

// sockaddr_un's sun_path, less its terminating NUL.
constexpr int kMaxSocketPath = 107;

QByteArray tailOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().right(2000);
}

// Empty until the line is whole.
QByteArray firstLineOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = file.readLine();
    return line.endsWith('\n') ? line.chopped(1) : QByteArray();
}

// The bus hands its address to every service it starts, and they hand it on
// to what they start in turn (gvfsd starts gvfsd-fuse and gvfsd-ftp): so a
// process belongs to the bus when its environment names it. Processes of
// other users cannot be read, and are not ours.
QList<pid_t> processesOnBus(const QString& address)
{
    const QByteArray session = "DBUS_SESSION_BUS_ADDRESS=" + address.toLocal8Bit();
    const QByteArray starter = "DBUS_STARTER_ADDRESS=" + address.toLocal8Bit();
    QList<pid_t> found;
    const auto entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        if (!numeric || pid == ::getpid())
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(entry));
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> variables = environ.readAll().split('\0');
        if (variables.contains(session) || variables.contains(starter))
            found.append(pid);
    }
    return found;
}

QString nameOf(pid_t pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll().trimmed()) : QString();
}

}  // namespace

QProcessEnvironment PrivateDbusSession::scratchEnvironment(const QString& dir)
{
    const QDir scratch(dir);
    scratch.mkpath(QStringLiteral("home"));
    scratch.mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(scratch.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    auto env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("HOME"), scratch.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.filePath(QStringLiteral("runtime")));
    // No dconf service on the bus; nothing here writes settings.
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    return env;
}

PrivateDbusSession::~PrivateDbusSession() { stop(); }

bool PrivateDbusSession::start(const QProcessEnvironment& env, QString* error)
{
    const QString runtimeDir = env.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (runtimeDir.isEmpty() || !QFileInfo(runtimeDir).isDir()) {
        *error = QStringLiteral("XDG_RUNTIME_DIR must name a folder");
        return false;
    }
    const QString socket = runtimeDir + QStringLiteral("/bus");
    if (QFile::encodeName(socket).size() > kMaxSocketPath) {
        *error = QStringLiteral("the runtime folder's path is too long for a socket: ") + socket;
        return false;
    }
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        *error = QStringLiteral("dbus-daemon is needed (Debian package dbus-daemon)");
        return false;
    }
    logDir_ = std::make_unique<QTemporaryDir>();
    if (!logDir_->isValid()) {
        *error = QStringLiteral("cannot make a folder for the bus's log");
        return false;
    }

    env_ = env;
    QProcessEnvironment busEnv = env;
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DBUS_STARTER_ADDRESS", "DBUS_STARTER_BUS_TYPE"})
        busEnv.remove(QString::fromLatin1(name));
    SpawnedProcess::Options options;
    options.environment = environmentOf(busEnv);
    // The services inherit the folder too; the test's own may be closed to
    // this user.
    options.workingDirectory = QFile::encodeName(runtimeDir).toStdString();
    // Into a file, not a pipe: the services that the bus starts write to its
    // output too, and a pipe that nobody reads would stop them.
    options.outputFile = QFile::encodeName(logDir_->filePath(QStringLiteral("bus.log"))).toStdString();
    const std::vector<std::string> command{
        QFile::encodeName(program).toStdString(), "--session", "--nofork", "--nopidfile", "--nosyslog",
        "--print-address=1", "--address=unix:path=" + QFile::encodeName(socket).toStdString()};
    std::string failure;
    if (!daemon_.start(command, options, &failure)) {
        *error = QString::fromLocal8Bit(failure);
        return false;
    }
    return waitForAddress(error);
}

bool PrivateDbusSession::waitForAddress(QString* error)
{
    const QString log = logDir_->filePath(QStringLiteral("bus.log"));
    const bool answered = pollUntil(
        [&] {
            const QByteArray first = firstLineOf(log);
            if (first.startsWith("unix:"))
                address_ = QString::fromLocal8Bit(first);
            return !address_.isEmpty() || !daemon_.running();
        },
        10000);
    if (address_.isEmpty()) {
        *error = QStringLiteral("dbus-daemon gave no address%1: %2")
                     .arg(answered ? QStringLiteral("") : QStringLiteral(" in 10 s"),
                          QString::fromLocal8Bit(tailOf(log)));
        stop();
        return false;
    }
    return true;
}

QProcessEnvironment PrivateDbusSession::environment() const
{
    QProcessEnvironment env = env_;
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    return env;
}

QByteArray PrivateDbusSession::log() const
{
    if (!logDir_)
        return {};
    QFile file(logDir_->filePath(QStringLiteral("bus.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void PrivateDbusSession::stop()
{
    daemon_.terminateOrKill(5000);
    if (!address_.isEmpty())
        endServicesOfTheBus();
    address_.clear();
    logDir_.reset();
}

// Services leave when they lose the bus; gvfsd-fuse unmounts its folder as
// it goes. One that lingers is killed, and a killed gvfsd-fuse leaves its
// mount behind, dead, where it would block removing the runtime folder.
void PrivateDbusSession::endServicesOfTheBus()
{
    killed_.clear();
    if (!pollUntil([&] { return processesOnBus(address_).isEmpty(); }, 5000)) {
        for (const pid_t pid : processesOnBus(address_)) {
            qWarning("killing process %d, still on the ended bus", int(pid));
            killed_ << QStringLiteral("%1 (%2)").arg(nameOf(pid)).arg(pid);
            ::kill(pid, SIGKILL);
        }
        pollUntil([&] { return processesOnBus(address_).isEmpty(); }, 2000);
    }
    const QString fuseMount = env_.value(QStringLiteral("XDG_RUNTIME_DIR")) + QStringLiteral("/gvfs");
    if (isMountPoint(fuseMount)) {
        qWarning("unmounting %s, left by gvfsd-fuse", qPrintable(fuseMount));
        SpawnedProcess unmount;
        SpawnedProcess::Options options;
        options.environment = currentEnvironment();
        options.forwardOutput = true;
        std::string failure;
        const QString fusermount = QStandardPaths::findExecutable(QStringLiteral("fusermount3"));
        if (unmount.start({QFile::encodeName(fusermount).toStdString(), "-u", "-z", QFile::encodeName(fuseMount).toStdString()},
                          options, &failure))
            unmount.awaitOrKill(10000);
        else
            qWarning("%s", failure.c_str());
    }
}
