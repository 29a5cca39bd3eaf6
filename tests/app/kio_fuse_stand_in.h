#pragma once

#include "tests/support/private_dbus_session.h"
#include "tests/support/spawned_process.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// The stand-in for kio-fuse (fake_kio_fuse.py) on a private session bus of
// its own, with a runtime folder of its own; ended with the object. The
// stand-in writes "asked URL" for each call that reaches it.
class KioFuseStandIn {
public:
    KioFuseStandIn() = default;
    ~KioFuseStandIn();
    KioFuseStandIn(const KioFuseStandIn&) = delete;
    KioFuseStandIn& operator=(const KioFuseStandIn&) = delete;

    // Starts the bus, then the stand-in, and waits until it holds its name.
    bool start(QString* error);
    void stop();

    QString busAddress() const { return session_.address(); }
    QString runtimeDir() const;
    SpawnedProcess& process() { return standIn_; }

private:
    std::unique_ptr<QTemporaryDir> scratch_;
    PrivateDbusSession session_;
    SpawnedProcess standIn_;
};
