/*
 * Makes a local folder reachable by a local path through gvfs, by serving it over FTP and mounting
 * that. The steps of start() depend on each other: the URI that gio mounts holds the port, which
 * is known only once the server listens, and the fuse path shows only after the mount. All gio
 * calls share runGio() and the environment that start() keeps in env_. stop() takes things down in
 * reverse, and start() calls it itself when a step after the tool check fails.
 */
#include "tests/desktop/harness/gvfs_ftp_folder.h"

#include "tests/support/fuse_device.h"
#include "tests/support/poll_until.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

struct NeededFile {
    const char* path;
    const char* package;
};

// gvfsd starts gvfsd-fuse by itself; without it the folder is mounted but
// has no local path.
const NeededFile kGvfsPrograms[] = {
    {"/usr/libexec/gvfsd", "gvfs-daemons"},
    {"/usr/libexec/gvfsd-ftp", "gvfs-backends"},
    {"/usr/libexec/gvfsd-fuse", "gvfs-fuse"},
};

}  // namespace

GvfsFtpFolder::~GvfsFtpFolder() { stop(); }

QString GvfsFtpFolder::uri() const { return QStringLiteral("ftp://localhost:%1/").arg(port()); }

bool GvfsFtpFolder::start(const QString& servedDir, const QProcessEnvironment& env, QString* error)
{
    env_ = env;
    if (!checkTools(error))
        return false;
    // The first step to fail ends the chain, so `error` keeps that step's message. The stop()
    // below suits a failure at any of them, as unmount() does nothing before a mount succeeded.
    if (server_.start(servedDir, env_, error) && mount(error) && waitForFusePath(error))
        return true;
    stop();
    return false;
}

bool GvfsFtpFolder::checkTools(QString* error) const
{
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
        if (env_.value(QString::fromLatin1(name)).isEmpty()) {
            *error = QStringLiteral("the environment given names no %1").arg(QString::fromLatin1(name));
            return false;
        }
    }
    if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty()) {
        *error = QStringLiteral("gio is needed (Debian package libglib2.0-bin)");
        return false;
    }
    for (const auto& needed : kGvfsPrograms) {
        if (!QFileInfo(QString::fromLatin1(needed.path)).isExecutable()) {
            *error = QStringLiteral("%1 is needed (Debian package %2)")
                         .arg(QString::fromLatin1(needed.path), QString::fromLatin1(needed.package));
            return false;
        }
    }
    return canMountFuse(QStringLiteral("gvfsd-fuse"), error);
}

// Volume monitors are no part of a mount; left out, gio starts none of
// them on the bus.
bool GvfsFtpFolder::runGio(const QStringList& args, int timeoutMs, QByteArray* output)
{
    // A copy, so that these settings reach gio alone and not the FTP server. LC_ALL=C keeps gio's
    // output in English, which localPathFromGio() relies on when it looks for "local path: ".
    QProcessEnvironment env = env_;
    env.insert(QStringLiteral("GVFS_REMOTE_VOLUME_MONITOR_IGNORE"), QStringLiteral("1"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    QProcess gio;
    gio.setProcessEnvironment(env);
    gio.setProcessChannelMode(QProcess::MergedChannels);
    gio.setStandardInputFile(QProcess::nullDevice());
    gio.start(QStringLiteral("gio"), args);
    const bool finished = gio.waitForStarted() && gio.waitForFinished(timeoutMs);
    // A gio that outlasts its time is killed and waited for, so that no running process is left
    // when the QProcess goes out of scope. What it printed until then still goes to `output`.
    if (!finished) {
        gio.kill();
        gio.waitForFinished();
    }
    *output = gio.readAll();
    return finished && gio.exitStatus() == QProcess::NormalExit && gio.exitCode() == 0;
}

bool GvfsFtpFolder::mount(QString* error)
{
    QByteArray said;
    if (!runGio({QStringLiteral("mount"), QStringLiteral("-a"), uri()}, 30000, &said)) {
        *error = QStringLiteral("gio mount -a %1 failed: %2").arg(uri(), QString::fromLocal8Bit(said));
        return false;
    }
    // Set before the fuse path is known: if that never shows, stop() still has a mount to undo.
    mounted_ = true;
    return true;
}

// The local path is what a file manager hands over for a file there
// (g_file_get_path), so it is asked of gvfs rather than made up here.
QString GvfsFtpFolder::localPathFromGio()
{
    QByteArray info;
    if (!runGio({QStringLiteral("info"), uri()}, 10000, &info))
        return {};
    // The prefix is 12 characters long, so "local path: /run/x" gives "/run/x". A mount without a
    // local path has no such line and gives an empty string.
    for (const QByteArray& line : info.split('\n'))
        if (line.startsWith("local path: "))
            return QFile::decodeName(line.mid(12));
    return {};
}

// gvfsd-fuse learns of the mount from gvfsd a moment after gio returns.
bool GvfsFtpFolder::waitForFusePath(QString* error)
{
    QString path;
    const bool shown = pollUntil(
        [&] {
            // Asked anew on each try. A path alone is not enough, since gio may name one before
            // the folder can be opened there.
            path = localPathFromGio();
            return !path.isEmpty() && QFileInfo(path).isDir();
        },
        20000);
    if (!shown) {
        *error = QStringLiteral("%1 is mounted but gvfsd-fuse shows it nowhere (local path: '%2'); "
                                "is %3/gvfs a fuse.gvfsd-fuse mount?")
                     .arg(uri(), path, env_.value(QStringLiteral("XDG_RUNTIME_DIR")));
        return false;
    }
    fusePath_ = path;
    return true;
}

void GvfsFtpFolder::stop()
{
    // The mount goes first: unmounting needs uri(), and the server's stop() sets the port back to
    // 0.
    unmount();
    server_.stop();
}

void GvfsFtpFolder::unmount()
{
    if (!mounted_)
        return;
    // Cleared before gio runs, so that a second stop(), such as the destructor's, does not repeat
    // an unmount that failed.
    mounted_ = false;
    QByteArray said;
    if (!runGio({QStringLiteral("mount"), QStringLiteral("-u"), uri()}, 15000, &said))
        qWarning("gio mount -u %s: %s", qPrintable(uri()), said.constData());
    if (!fusePath_.isEmpty() && !pollUntil([&] { return !QFileInfo::exists(fusePath_); }, 5000))
        qWarning("%s is still there after the unmount", qPrintable(fusePath_));
    fusePath_.clear();
}
