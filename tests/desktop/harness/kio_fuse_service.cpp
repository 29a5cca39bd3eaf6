/*
 * Has a session bus start kio-fuse, keeps its process ID, and later ends it together with KDE's
 * helpers. start() checks the tools, opens a bus connection of its own, has the service started
 * and asks who holds its name. stop() asks the bus for the helpers' process IDs before it ends
 * anything, then removes leftover mounts and closes the connection last. env_, connection_ and
 * pid_ tell stop() how far start() came, so it works after a failure halfway and when called
 * twice.
 */
#include "tests/desktop/harness/kio_fuse_service.h"

#include "tests/support/fuse_device.h"
#include "tests/support/mount_info.h"
#include "tests/support/poll_until.h"
#include "tests/support/process_end.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

const QString kServiceName = QStringLiteral("org.kde.KIOFuse");
const QString kServiceFile = QStringLiteral("/usr/share/dbus-1/services/org.kde.KIOFuse.service");

// The program that the bus starts, from the service file's Exec line.
QString programOfServiceFile()
{
    QFile file(kServiceFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the first Exec line counts, and only its first word: "Exec=/usr/lib/x --flag" gives
    // "/usr/lib/x".
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("Exec="))
            return QFile::decodeName(line.mid(5).split(' ').first());
    return {};
}

// KIO's FTP worker, wherever the multiarch folder is.
bool hasFtpWorker()
{
    const auto folders = QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& folder : folders)
        if (QFileInfo::exists(QStringLiteral("/usr/lib/%1/qt5/plugins/kf5/kio/kio_ftp.so").arg(folder)))
            return true;
    return false;
}

void endProcess(qint64 pid)
{
    // Ten seconds to end by itself, as kio-fuse has its folder to unmount on the way out. A kill
    // leaves that to unmountLeftovers().
    if (!terminateOrKill(pid, 10000))
        qWarning("process %lld did not end; it was killed", pid);
}

}  // namespace

KioFuseService::~KioFuseService() { stop(); }

bool KioFuseService::checkTools(QString* error) const
{
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "HOME"}) {
        if (env_.value(QString::fromLatin1(name)).isEmpty()) {
            *error = QStringLiteral("the environment given names no %1").arg(QString::fromLatin1(name));
            return false;
        }
    }
    const QString program = programOfServiceFile();
    // An empty program stands for a service file that is absent, unreadable or without an Exec
    // line; one message serves these and a program that cannot be run.
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        *error = QStringLiteral("kio-fuse and its D-Bus service file %1 are needed (Debian package kio-fuse)")
                     .arg(kServiceFile);
        return false;
    }
    if (!hasFtpWorker()) {
        *error = QStringLiteral("KIO's FTP worker kio_ftp.so is needed (Debian package kio)");
        return false;
    }
    return canMountFuse(QStringLiteral("kio-fuse"), error);
}

bool KioFuseService::start(const QProcessEnvironment& env, QString* error)
{
    env_ = env;
    if (!checkTools(error))
        return false;
    // Qt hands back the existing connection when a name is already in use. The object's address in
    // the name keeps two services alive at once from sharing one, perhaps on the wrong bus.
    connection_ = QStringLiteral("kio-fuse-service-%1").arg(quintptr(this));
    QDBusConnection bus =
        QDBusConnection::connectToBus(env_.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), connection_);
    if (!bus.isConnected()) {
        *error = QStringLiteral("cannot reach the session bus: ") + bus.lastError().message();
        return false;
    }
    // The bus replies once the service has taken its name, so its process ID can be asked for
    // right after.
    const QDBusReply<void> started = bus.interface()->startService(kServiceName);
    if (!started.isValid()) {
        *error = QStringLiteral("the bus did not start kio-fuse: ") + started.error().message();
        return false;
    }
    const QDBusReply<uint> pid = bus.interface()->servicePid(kServiceName);
    if (!pid.isValid()) {
        *error = QStringLiteral("kio-fuse holds no name on the bus: ") + pid.error().message();
        return false;
    }
    pid_ = pid.value();
    return true;
}

QStringList KioFuseService::mountFolders() const
{
    // Read from the runtime folder and not asked of kio-fuse, so it also works once kio-fuse is
    // dead, as unmountLeftovers() needs.
    const QDir runtime(env_.value(QStringLiteral("XDG_RUNTIME_DIR")));
    QStringList folders;
    for (const QString& name : runtime.entryList({QStringLiteral("kio-fuse-*")}, QDir::Dirs))
        folders << runtime.filePath(name);
    return folders;
}

// kio-fuse unmounts its folder and removes it when it is asked to end. KIO's
// workers ask KDE's password server (kiod5), which starts the wallet: they
// are asked to end too, rather than left for the bus's end to kill.
void KioFuseService::stop()
{
    QList<qint64> pids;
    // The connection object stays inside this block: disconnectFromBus() below closes the
    // connection only when no copy of it is left.
    if (!connection_.isEmpty()) {
        QDBusConnection bus(connection_);
        for (const char* helper : {"org.kde.kiod5", "org.kde.kwalletd5"}) {
            const QDBusReply<uint> pid = bus.interface()->servicePid(QString::fromLatin1(helper));
            // A helper that was never started has no owner on the bus, so its reply is an error
            // and it is passed over.
            if (pid.isValid() && pid.value() > 0)
                pids << pid.value();
        }
    }
    // Put in front, so that kio-fuse ends before the helpers that its workers call on.
    if (pid_ > 0)
        pids.prepend(pid_);
    for (const qint64 pid : pids)
        endProcess(pid);
    // Forgotten at once, since the system may give the number to another process before the next
    // stop().
    pid_ = 0;
    // Empty when start() never ran. mountFolders() would then search the current folder, as QDir
    // does for an empty path.
    if (!env_.isEmpty())
        unmountLeftovers();
    if (!connection_.isEmpty()) {
        QDBusConnection::disconnectFromBus(connection_);
        connection_.clear();
    }
}

// A killed kio-fuse leaves its mount behind, dead, where it would block
// removing the runtime folder.
void KioFuseService::unmountLeftovers()
{
    for (const QString& folder : mountFolders()) {
        // The folder may remain with nothing mounted on it, and there is nothing to undo then.
        if (!isMountPoint(folder))
            continue;
        qWarning("unmounting %s, left by kio-fuse", qPrintable(folder));
        // The plain unmount fails while something still uses the mount. The second try, with -z,
        // detaches it at once and lets the kernel finish when the last user is gone.
        if (QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), folder}) != 0)
            QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), QStringLiteral("-z"), folder});
    }
}
