#pragma once

#include <QProcess>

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
