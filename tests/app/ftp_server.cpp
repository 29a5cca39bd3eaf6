#include "tests/app/ftp_server.h"

#include "tests/app/poll_until.h"
#include "tests/app/process_end.h"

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
    server_.start(kPython, {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("pyftpdlib"),
                            QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                            QStringLiteral("0"), QStringLiteral("-w"), QStringLiteral("-d"), servedDir});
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
    *error = said.contains("No module named pyftpdlib")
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
