#pragma once

#include "tests/desktop/harness/ftp_server.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A folder of this machine served over FTP on 127.0.0.1 and mounted by gvfs,
// as photos on a NAS or a phone are on GNOME-family desktops: programs that
// take only local paths reach it through gvfsd-fuse, at
// $XDG_RUNTIME_DIR/gvfs/ftp:host=localhost,port=PORT.
//
// Everything runs as the calling process's user, which must be the user of
// the D-Bus session given: a FUSE mount without allow_other is closed even
// to root, so the program that opens the files must run as that user too.
class GvfsFtpFolder {
public:
    GvfsFtpFolder() = default;
    ~GvfsFtpFolder();
    GvfsFtpFolder(const GvfsFtpFolder&) = delete;
    GvfsFtpFolder& operator=(const GvfsFtpFolder&) = delete;

    // Serves `servedDir`, writable by anonymous users, on a free port, and
    // mounts it in the session that `env` names (DBUS_SESSION_BUS_ADDRESS,
    // with the HOME and XDG_RUNTIME_DIR of that session). Returns once the
    // folder shows at its fuse path. On failure, `error` tells which step or
    // which missing tool.
    bool start(const QString& servedDir, const QProcessEnvironment& env, QString* error);
    // Before start(): the server waits this long before it answers each
    // command, as a NAS over Wi-Fi does.
    void setCommandDelayMs(int ms) { server_.setCommandDelayMs(ms); }
    int port() const { return server_.port(); }
    // ftp://localhost:PORT/
    QString uri() const;
    // The mounted folder's local path, as gvfs tells it; no trailing '/'.
    QString fusePath() const { return fusePath_; }
    // Unmounts the folder and stops the server. gvfs's daemons stay with
    // the session, and end with its bus.
    void stop();

private:
    bool checkTools(QString* error) const;
    bool mount(QString* error);
    bool waitForFusePath(QString* error);
    QString localPathFromGio();
    bool runGio(const QStringList& args, int timeoutMs, QByteArray* output);
    void unmount();

    FtpServer server_;
    QProcessEnvironment env_;
    bool mounted_ = false;
    QString fusePath_;
};
