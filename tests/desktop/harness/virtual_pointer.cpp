/*
 * Drives a child process over its standard streams, one command line out and one answer line back.
 * Clicks and drags are built from moveTo, press and release, which all go through send, so the
 * first step that fails ends the gesture and leaves its reason in error_.
 */
#include "tests/desktop/harness/virtual_pointer.h"

#include "tests/support/process_end.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QTest>

namespace {

// Lets both ends of a drag answer each motion.
constexpr int kStepPauseMs = 20;

}  // namespace

VirtualPointer::~VirtualPointer()
{
    stop();
}

bool VirtualPointer::start(const QString& program, const QProcessEnvironment& env, QString* error)
{
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(program, {});
    if (!process_.waitForStarted()) {
        *error = QStringLiteral("cannot start the pointer client %1: %2").arg(program, process_.errorString());
        return false;
    }
    return true;
}

void VirtualPointer::stop()
{
    // Lets the destructor call this again after an explicit stop.
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.write("quit\n");
    process_.closeWriteChannel();
    awaitOrKill(process_, 5000);
}

bool VirtualPointer::send(const QByteArray& command)
{
    if (process_.state() != QProcess::Running) {
        error_ = QStringLiteral("the pointer client is not running: %1")
                     .arg(QString::fromLocal8Bit(process_.readAllStandardError()));
        return false;
    }
    process_.write(command + '\n');
    const QDeadlineTimer deadline(10000);
    // Ends on an answer line, the child's exit or ten seconds; without an answer, the text read is
    // not "ok" and the command fails.
    while (!process_.canReadLine() && process_.state() == QProcess::Running && !deadline.hasExpired())
        QTest::qWait(1);
    const QByteArray answer = process_.readLine().trimmed();
    if (answer != "ok") {
        error_ = QStringLiteral("pointer: '%1' answered '%2' %3")
                     .arg(QString::fromLatin1(command), QString::fromLatin1(answer),
                          QString::fromLocal8Bit(process_.readAllStandardError()));
        return false;
    }
    return true;
}

bool VirtualPointer::moveTo(QPoint p)
{
    if (!send("move " + QByteArray::number(p.x()) + ' ' + QByteArray::number(p.y())))
        return false;
    // Set only after an "ok", so a refused move leaves the last accepted point.
    position_ = p;
    return true;
}

bool VirtualPointer::press()
{
    return send("press");
}

bool VirtualPointer::release()
{
    return send("release");
}

bool VirtualPointer::click(QPoint p)
{
    if (!moveTo(p))
        return false;
    QTest::qWait(kStepPauseMs);
    if (!press())
        return false;
    QTest::qWait(kStepPauseMs);
    return release();
}

// The release lands at `to` + (2, 2), which must also be inside the layout: at width 1920, `to`
// may have x 1917 at most.
bool VirtualPointer::drag(QPoint from, QPoint to, int steps)
{
    if (!moveTo(from))
        return false;
    QTest::qWait(kStepPauseMs);
    if (!press())
        return false;
    QTest::qWait(kStepPauseMs);
    for (int k = 1; k <= steps; ++k) {
        // Each point is worked out from `from`, so rounding does not add up: over 100 pixels in 24
        // steps, x goes 4, 8, 13 and ends at exactly 100.
        if (!moveTo(from + (to - from) * k / steps))
            return false;
        QTest::qWait(kStepPauseMs);
    }
    // A small last move at the target, as a hand settles, then a rest so
    // that the target has answered before the release.
    if (!moveTo(to + QPoint(2, 2)))
        return false;
    QTest::qWait(100);
    return release();
}
