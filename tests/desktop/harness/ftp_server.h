#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A folder of this machine served over FTP on 127.0.0.1 by pyftpdlib,
// writable by anonymous users, on a port that the system chooses.
class FtpServer {
public:
    FtpServer() = default;
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    // Returns once the server listens. On failure, `error` tells why or
    // which tool is missing.
    bool start(const QString& servedDir, const QProcessEnvironment& env, QString* error);
    // Before start(): the server waits this long before it answers each
    // command, as a NAS over Wi-Fi does.
    void setCommandDelayMs(int ms) { commandDelayMs_ = ms; }
    int port() const { return port_; }
    // What the server logged: every command that it was sent.
    QByteArray log() const;
    void stop();

private:
    std::unique_ptr<QTemporaryDir> logDir_;
    QProcess server_;
    int port_ = 0;
    int commandDelayMs_ = 0;
};
