#pragma once

#include "tests/support/private_dbus_session.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A file manager as a user of its own runs it: a scratch HOME with its own
// settings, cache and runtime folders, and a private D-Bus session bus, so
// that it finds neither the machine's settings nor another one of itself.
//
// stop() ends the program, then the bus and whatever the bus started for it
// (settings daemons, volume monitors, gvfs's daemons, indexers).
class FileManagerSession {
public:
    FileManagerSession() = default;
    ~FileManagerSession();

    FileManagerSession(const FileManagerSession&) = delete;
    FileManagerSession& operator=(const FileManagerSession&) = delete;

    // Makes the home in `home` and starts the bus; false with the reason.
    // `base` is the environment to start from: the display's variables and
    // the program's own. The bus hands it on to every service it starts.
    bool startBus(const QString& home, const QProcessEnvironment& base, QString* error);

    // HOME, the XDG folders and DBUS_SESSION_BUS_ADDRESS, on top of `base`;
    // what a fixture that serves the file manager (a gvfs mount) takes too.
    QProcessEnvironment environment() const { return bus_.environment(); }

    bool startProgram(const QString& program, const QStringList& args, QString* error);
    bool isRunning() const { return program_.state() != QProcess::NotRunning; }
    // Closes the program as its user would, and leaves the bus and its
    // services (a gvfs mount that the files are reached through) running.
    void stopProgram();
    void stop();

    // What the bus and the program wrote.
    QByteArray log() const;

private:
    QString home_;
    PrivateDbusSession bus_;
    QProcess program_;
};
