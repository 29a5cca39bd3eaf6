#include "tests/desktop/harness/ftp_server.h"

#include "tests/support/poll_until.h"
#include "tests/support/process_end.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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

}  // namespace

FtpServer::~FtpServer() { stop(); }

// Port 0 lets the system choose a free port, which the server tells in its
// log: no other program can take the port between a probe and the bind.
bool FtpServer::start(const QString& servedDir, const QProcessEnvironment& env, QString* error)
{
    if (!QFileInfo(kPython).isExecutable()) {
        *error = QStringLiteral("/usr/bin/python3 is needed (Debian package python3)");
        return false;
    }
    logDir_ = std::make_unique<QTemporaryDir>();
    if (!logDir_->isValid()) {
        *error = QStringLiteral("cannot make a folder for the FTP server's log");
        return false;
    }
    const QString log = logDir_->filePath(QStringLiteral("ftp.log"));
    server_.setProcessEnvironment(env);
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
    stop();
    return false;
}

QByteArray FtpServer::log() const
{
    if (!logDir_)
        return {};
    QFile file(logDir_->filePath(QStringLiteral("ftp.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void FtpServer::stop()
{
    terminateOrKill(server_, 5000);
    port_ = 0;
    logDir_.reset();
}
