#pragma once

#include <QDeadlineTimer>
#include <QTest>

#include <functional>

// Asks `done` every 50 ms, with the event loop running between, until it
// says yes or `timeoutMs` have passed. Returns its last answer.
inline bool pollUntil(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}
