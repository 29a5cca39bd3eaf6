/*
 * Runs a Python reader script as a child process and turns its JSON output into Qt objects, either
 * one whole tree from a run that ends or focus changes line by line from a run that stays. Both
 * wait for output by turning the event loop under a deadline, and both treat a missing or
 * malformed answer as an empty object. A watch has to be started before it can give any focus.
 */
#include "tests/desktop/harness/accessibility_reading.h"

#include "tests/support/process_end.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

QJsonObject readAccessibilityTree(const QString& reader, const QString& application,
                                  const QProcessEnvironment& env, QString* fault)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(python, {reader, QStringLiteral("--places"), application});
    if (!process.waitForStarted()) {
        *fault = QStringLiteral("cannot start %1").arg(python);
        return {};
    }
    process.write("\n");
    process.closeWriteChannel();
    const QDeadlineTimer deadline(20000);
    // A blocking waitForFinished() would stop the event loop, and a program in this process could
    // not answer the reader that queries it.
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(5);
    terminateOrKill(process, 1000);
    const QJsonObject answer = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    // Output that is not JSON parses to an empty object, so a crash, a timeout and an answer
    // without a tree all end here.
    if (!answer.contains(QStringLiteral("tree"))) {
        *fault = QStringLiteral("no accessibility tree of %1: %2 %3")
                     .arg(application, QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)),
                          QString::fromLocal8Bit(process.readAllStandardError()));
        return {};
    }
    fault->clear();
    return answer[QStringLiteral("tree")].toObject();
}

void forEachAccessible(const QJsonObject& node, const std::function<void(const QJsonObject&)>& visit)
{
    visit(node);
    for (const QJsonValue child : node[QStringLiteral("children")].toArray())
        forEachAccessible(child.toObject(), visit);
}

AccessibleFocusWatch::~AccessibleFocusWatch()
{
    stop();
}

bool AccessibleFocusWatch::start(const QString& reader, const QString& application,
                                 const QProcessEnvironment& env, QString* fault)
{
    process_.setProcessEnvironment(env);
    process_.start(QStringLiteral("/usr/bin/python3"), {reader, QStringLiteral("--focus"), application});
    if (!process_.waitForStarted()) {
        *fault = QStringLiteral("cannot start the focus reader");
        return false;
    }
    if (!nextLine(20000)[QStringLiteral("listening")].toBool()) {
        *fault = QStringLiteral("the focus reader does not listen: %1")
                     .arg(QString::fromLocal8Bit(process_.readAllStandardError()));
        // The process may still be running here; stop() or the destructor ends it.
        return false;
    }
    return true;
}

QJsonObject AccessibleFocusWatch::next(int timeoutMs)
{
    return nextLine(timeoutMs)[QStringLiteral("focus")].toObject();
}

QJsonObject AccessibleFocusWatch::nextLine(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!process_.canReadLine() && process_.state() == QProcess::Running && !deadline.hasExpired())
        QTest::qWait(5);
    // Checked again because the loop also ends when the reader exits, and a whole line it left
    // behind still counts.
    if (!process_.canReadLine())
        return {};
    return QJsonDocument::fromJson(process_.readLine()).object();
}

void AccessibleFocusWatch::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // The input is closed before the wait, so that the reader sees its end while it has time to
    // leave.
    process_.closeWriteChannel();
    awaitOrKill(process_, 3000);
}
