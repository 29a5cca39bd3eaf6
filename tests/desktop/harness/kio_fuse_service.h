#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// KDE's kio-fuse on a session bus of the test's own, started as a desktop
// starts it: by the bus, from Debian's service file, on demand. It mounts
// what it is asked for under $XDG_RUNTIME_DIR/kio-fuse-XXXXXX.
//
// Runs as the user of that bus; a FUSE mount without allow_other is closed
// to everyone else, so the program that opens the files runs as that user.
class KioFuseService {
public:
    KioFuseService() = default;
    ~KioFuseService();
    KioFuseService(const KioFuseService&) = delete;
    KioFuseService& operator=(const KioFuseService&) = delete;

    // `env` names the bus (DBUS_SESSION_BUS_ADDRESS) and its HOME and
    // XDG_RUNTIME_DIR. Returns once kio-fuse holds its name on the bus.
    bool start(const QProcessEnvironment& env, QString* error);
    // The folders that kio-fuse mounts, as local paths.
    QStringList mountFolders() const;
    // Ends kio-fuse and the KIO helpers it brought onto the bus, then
    // unmounts whatever mount it left.
    void stop();

private:
    bool checkTools(QString* error) const;
    void unmountLeftovers();

    QProcessEnvironment env_;
    QString connection_;
    qint64 pid_ = 0;
};
