#pragma once

#include "tests/support/poll_until.h"

#include <QFile>
#include <QProcess>

#include <csignal>
#include <sys/types.h>

// Gives `process` `graceMs` to end by itself, then kills it.
inline void awaitOrKill(QProcess& process, int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished();
    }
}

// Asks `process` to end (SIGTERM), then kills it if it has not within
// `graceMs`.
inline void terminateOrKill(QProcess& process, int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    awaitOrKill(process, graceMs);
}

// Whether the process `pid` is there, and not a zombie that waits for its
// parent, for a process that is not this one's child.
inline bool isRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) != "Z";
}

// The same for the process `pid`, which another program started; false
// when it had to be killed.
inline bool terminateOrKill(qint64 pid, int graceMs)
{
    if (!isRunning(pid))
        return true;
    ::kill(pid_t(pid), SIGTERM);
    if (pollUntil([&] { return !isRunning(pid); }, graceMs))
        return true;
    ::kill(pid_t(pid), SIGKILL);
    pollUntil([&] { return !isRunning(pid); }, 2000);
    return false;
}
