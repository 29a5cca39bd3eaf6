#pragma once

#include "tests/support/spawned_process.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A session bus of its own for the programs under test, so that what they
// start on it (gvfs's daemons, a file manager's helpers) belongs to the test
// alone and ends with it. Runs as the calling process's user: a session bus
// lets in only the user who runs it.
class PrivateDbusSession {
public:
    PrivateDbusSession() = default;
    ~PrivateDbusSession();
    PrivateDbusSession(const PrivateDbusSession&) = delete;
    PrivateDbusSession& operator=(const PrivateDbusSession&) = delete;

    // The calling process's environment with a home and a 0700 runtime
    // folder of their own below `dir`, as a desktop session has, and no
    // session bus yet.
    static QProcessEnvironment scratchEnvironment(const QString& dir);

    // Starts the bus with `env`, which must name XDG_RUNTIME_DIR (a 0700
    // folder of the calling user): the socket goes there, and every service
    // that the bus starts inherits that runtime folder and HOME.
    bool start(const QProcessEnvironment& env, QString* error);
    // `env` as given to start(), with DBUS_SESSION_BUS_ADDRESS of this bus.
    QProcessEnvironment environment() const;
    QString address() const { return address_; }
    // What the bus and the services it started wrote.
    QByteArray log() const;
    // Ends the bus, then whatever still runs on it.
    void stop();
    // What the last stop() found still on the bus after a while and had to
    // kill, as "name (pid)": for a test that fails when a service lingers.
    QStringList killedAtStop() const { return killed_; }

private:
    bool waitForAddress(QString* error);
    void endServicesOfTheBus();

    std::unique_ptr<QTemporaryDir> logDir_;
    SpawnedProcess daemon_;
    QProcessEnvironment env_;
    QString address_;
    QStringList killed_;
};
