#include "tests/app/gvfs_ftp_folder.h"

#include "tests/app/poll_until.h"
#include "tests/app/process_end.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

QByteArray tailOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().right(2000);
}

// pyftpdlib's own command line, its handler made to wait before each
// command: python3 -c SCRIPT DELAY_MS ARGUMENTS...
const char* const kSlowServer = R"(import sys, time
import pyftpdlib.handlers as handlers
delay = int(sys.argv[1]) / 1000

class SlowHandler(handlers.FTPHandler):
    def pre_process_command(self, line, cmd, arg):
        time.sleep(delay)
        return super().pre_process_command(line, cmd, arg)

handlers.FTPHandler = SlowHandler
sys.argv = ["pyftpdlib"] + sys.argv[2:]
import runpy
runpy.run_module("pyftpdlib", run_name="__main__")
)";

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

// Root mounts FUSE file systems itself. Anyone else needs both: libfuse
// opens /dev/fuse as the user first, and only when the kernel then refuses
// the mount does it ask the setuid fusermount3 to mount that open device.
// With /dev/fuse closed to the user it gives up without trying
// fusermount3, so a 0600 /dev/fuse shows as a mount without a local path.
bool checkFuse(QString* error)
{
    if (::geteuid() == 0)
        return true;
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        *error = QStringLiteral("/dev/fuse must be readable and writable by uid %1 for gvfsd-fuse "
                                "(see openFuseDeviceToAllUsers)")
                     .arg(::geteuid());
        return false;
    }
    struct stat helper {};
    if (::stat("/usr/bin/fusermount3", &helper) != 0 || helper.st_uid != 0 ||
        !(helper.st_mode & S_ISUID)) {
        *error = QStringLiteral("fusermount3, setuid root, is needed (Debian package fuse3)");
        return false;
    }
    return true;
}

}  // namespace

GvfsFtpFolder::~GvfsFtpFolder() { stop(); }

QString GvfsFtpFolder::uri() const { return QStringLiteral("ftp://localhost:%1/").arg(port_); }

bool GvfsFtpFolder::start(const QString& servedDir, const QProcessEnvironment& env, QString* error)
{
    env_ = env;
    if (!checkTools(error))
        return false;
    logDir_ = std::make_unique<QTemporaryDir>();
    if (!logDir_->isValid()) {
        *error = QStringLiteral("cannot make a folder for the FTP server's log");
        return false;
    }
    if (startServer(servedDir, error) && mount(error) && waitForFusePath(error))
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
    if (!QFileInfo(kPython).isExecutable()) {
        *error = QStringLiteral("/usr/bin/python3 is needed (Debian package python3)");
        return false;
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
    return checkFuse(error);
}

// Port 0 lets the system choose a free port, which the server tells in its
// log: no other program can take the port between a probe and the bind.
bool GvfsFtpFolder::startServer(const QString& servedDir, QString* error)
{
    const QString log = logDir_->filePath(QStringLiteral("ftp.log"));
    server_.setProcessEnvironment(env_);
    // It goes back to the folder it started in after each CWD that tests a
    // name, and drops the session when it cannot: the test's own folder may
    // be closed to this user.
    server_.setWorkingDirectory(servedDir);
    // Into a file, not a pipe: the server logs every command, and a pipe
    // that nobody reads while a test waits on the mount would stop it.
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.setStandardOutputFile(log);
    server_.setStandardInputFile(QProcess::nullDevice());
    const QStringList options{QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                              QStringLiteral("0"), QStringLiteral("-w"), QStringLiteral("-d"), servedDir};
    const QStringList program =
        commandDelayMs_ > 0
            ? QStringList{QStringLiteral("-c"), QString::fromLatin1(kSlowServer), QString::number(commandDelayMs_)}
            : QStringList{QStringLiteral("-m"), QStringLiteral("pyftpdlib")};
    server_.start(kPython, QStringList{QStringLiteral("-u")} + program + options);
    if (!server_.waitForStarted()) {
        *error = QStringLiteral("cannot start /usr/bin/python3: ") + server_.errorString();
        return false;
    }
    const QRegularExpression started(QStringLiteral(">>> starting FTP server on 127\\.0\\.0\\.1:(\\d+)"));
    pollUntil(
        [&] {
            const auto match = started.match(QString::fromLocal8Bit(tailOf(log)));
            if (match.hasMatch())
                port_ = match.captured(1).toInt();
            return port_ != 0 || server_.state() == QProcess::NotRunning;
        },
        15000);
    if (port_ != 0)
        return true;
    const QByteArray said = tailOf(log);
    *error = said.contains("No module named") && said.contains("pyftpdlib")
                 ? QStringLiteral("pyftpdlib is needed (Debian package python3-pyftpdlib)")
                 : QStringLiteral("the FTP server did not start: ") + QString::fromLocal8Bit(said);
    return false;
}

// Volume monitors are no part of a mount; left out, gio starts none of
// them on the bus.
bool GvfsFtpFolder::runGio(const QStringList& args, int timeoutMs, QByteArray* output)
{
    QProcessEnvironment env = env_;
    env.insert(QStringLiteral("GVFS_REMOTE_VOLUME_MONITOR_IGNORE"), QStringLiteral("1"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    QProcess gio;
    gio.setProcessEnvironment(env);
    gio.setProcessChannelMode(QProcess::MergedChannels);
    gio.setStandardInputFile(QProcess::nullDevice());
    gio.start(QStringLiteral("gio"), args);
    const bool finished = gio.waitForStarted() && gio.waitForFinished(timeoutMs);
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
    unmount();
    stopServer();
    port_ = 0;
    logDir_.reset();
}

void GvfsFtpFolder::unmount()
{
    if (!mounted_)
        return;
    mounted_ = false;
    QByteArray said;
    if (!runGio({QStringLiteral("mount"), QStringLiteral("-u"), uri()}, 15000, &said))
        qWarning("gio mount -u %s: %s", qPrintable(uri()), said.constData());
    if (!fusePath_.isEmpty() && !pollUntil([&] { return !QFileInfo::exists(fusePath_); }, 5000))
        qWarning("%s is still there after the unmount", qPrintable(fusePath_));
    fusePath_.clear();
}

void GvfsFtpFolder::stopServer()
{
    terminateOrKill(server_, 5000);
}
