/*
 * Works a program's window from outside: it reads the accessibility tree and sends clicks and keys
 * with xdotool. A node is found by role and name, and its drawn extents give the point to click.
 * awaitList() and a successful rename() leave their last reading in tree_, which labelReading()
 * uses without reading again; other steps read afresh. The program is tied to its processes only
 * by the window's title, through owners(), which arguments() and close() build on.
 */
#include "tests/desktop/harness/launched_window.h"

#include "tests/desktop/harness/accessibility_reading.h"
#include "tests/support/poll_until.h"
#include "tests/support/process_end.h"

#include <QFile>
#include <QJsonArray>
#include <QPoint>
#include <QProcess>

namespace {

// The reader finds the program by this name; the title below finds its window on the X server.
// Both have to match what the program shows.
const QString kApplication = QStringLiteral("Quillmark");
const QString kWindowTitle = QStringLiteral("Quillmark v1.0");
// A launcher returns before the program has read its arguments; a file
// manager's menu, a KIO job and kio-fuse's first mount come before it too.
const int kShowMs = 30000;
// How long the tree may take to show a change: the bridge sends it on, the
// reader's libatspi takes it in, each in its own time.
const int kSettleMs = 10000;

QString readingOf(const QJsonObject& node)
{
    // Only a null text falls back to the description. An empty text is a reading of its own, and a
    // node that was not found also reads as empty.
    const QJsonValue text = node[QStringLiteral("text")];
    return text.isNull() ? node[QStringLiteral("description")].toString() : text.toString();
}

QStringList childNames(const QJsonObject& node)
{
    // Direct children only, in the order of the tree, which is the order that awaitList()
    // compares.
    QStringList names;
    for (const QJsonValue child : node[QStringLiteral("children")].toArray())
        names << child[QStringLiteral("name")].toString();
    return names;
}

// A message box's text is the longest text of a label in it; the other
// label holds the icon.
QString boxTextIn(const QJsonObject& tree)
{
    // Labels "" and "3 files renamed" give the second; of two equally long, the first stays. It is
    // empty while no box shows, which is how rename() knows to go on waiting.
    QString text;
    forEachAccessible(tree, [&](const QJsonObject& node) {
        const QString role = node[QStringLiteral("role")].toString();
        if (role != QLatin1String("alert") && role != QLatin1String("dialog"))
            return;
        forEachAccessible(node, [&](const QJsonObject& inner) {
            const QString name = inner[QStringLiteral("name")].toString();
            if (inner[QStringLiteral("role")].toString() == QLatin1String("label") && name.size() > text.size())
                text = name;
        });
    });
    return text;
}

// The middle of where `node` is drawn, on the screen; false where it tells
// no place.
bool centreOf(const QJsonObject& node, QPoint* centre)
{
    // The extents are x, y, width and height: 100, 40, 50, 20 gives the point 125, 50. A node
    // without extents yields an empty array and fails the size test, as does one with no area.
    const QJsonArray extents = node[QStringLiteral("extents")].toArray();
    if (extents.size() != 4 || extents[2].toInt() <= 0 || extents[3].toInt() <= 0)
        return false;
    *centre = QPoint(extents[0].toInt() + extents[2].toInt() / 2, extents[1].toInt() + extents[3].toInt() / 2);
    return true;
}

// A click of the first button at `point`.
bool clickAt(const QProcessEnvironment& env, QPoint point)
{
    // One xdotool run does all three steps. The pause gives the program time to take in the
    // pointer's move before the press.
    return runXdotool(env,
                      {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                       QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("click"), QStringLiteral("1")});
}

}  // namespace

QJsonObject findAccessible(const QJsonObject& node, const QString& role, const QString& name)
{
    QJsonObject found;
    forEachAccessible(node, [&](const QJsonObject& each) {
        // The walk goes on after a match, so the test for an empty `found` is what keeps the first
        // one.
        if (found.isEmpty() && each[QStringLiteral("role")].toString() == role &&
            each[QStringLiteral("name")].toString() == name)
            found = each;
    });
    return found;
}

bool runXdotool(const QProcessEnvironment& env, const QStringList& args, QByteArray* output)
{
    QProcess xdotool;
    xdotool.setProcessEnvironment(env);
    xdotool.start(QStringLiteral("xdotool"), args);
    // Also false when xdotool could not be started. `output` is then left as it was, whereas a run
    // that ends with an error still fills it.
    if (!xdotool.waitForFinished(15000)) {
        terminateOrKill(xdotool, 1000);
        return false;
    }
    if (output)
        *output = xdotool.readAllStandardOutput();
    return xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

LaunchedWindow::LaunchedWindow(const QString& reader, const QProcessEnvironment& env) : reader_(reader), env_(env) {}

// Ends the program although this object did not start it, so the window does not outlive the
// test's object.
LaunchedWindow::~LaunchedWindow()
{
    close();
}

QJsonObject LaunchedWindow::read(QString* fault) const
{
    return readAccessibilityTree(reader_, kApplication, env_, fault);
}

bool LaunchedWindow::awaitList(const QStringList& names, QString* fault)
{
    QStringList shown;
    const bool listed = pollUntil(
        [&] {
            tree_ = read(fault);
            const QJsonObject list = findAccessible(tree_, QStringLiteral("list"), QStringLiteral("Files"));
            shown = childNames(list);
            // `list` is empty when no such node was found, which differs from a list without
            // entries. So empty `names` match only a list that is really there.
            return !list.isEmpty() && shown == names;
        },
        kShowMs);
    if (!listed)
        *fault = QStringLiteral("the window lists '%1', not '%2' %3")
                     .arg(shown.join(QStringLiteral("', '")), names.join(QStringLiteral("', '")), *fault);
    return listed;
}

QString LaunchedWindow::labelReading(const QString& name) const
{
    // tree_ is as old as the last awaitList() or rename(), so a later change in the window does
    // not show here.
    return readingOf(findAccessible(tree_, QStringLiteral("label"), name));
}

bool LaunchedWindow::clickOn(const QString& role, const QString& name, QString* fault)
{
    QPoint centre;
    // Read afresh, since the layout may have moved since tree_ was taken, and a click at an old
    // place would hit something else.
    if (!centreOf(findAccessible(read(fault), role, name), &centre)) {
        *fault = QStringLiteral("no %1 '%2' drawn %3").arg(role, name, *fault);
        return false;
    }
    if (!clickAt(env_, centre)) {
        *fault = QStringLiteral("xdotool could not click on %1 '%2'").arg(role, name);
        return false;
    }
    return true;
}

bool LaunchedWindow::rename(const QString& prefix, QString* boxText, QString* fault)
{
    // The click gives the box the keyboard focus. The box has to be empty beforehand: typing adds
    // to what it holds, and the wait below compares the whole text.
    if (!clickOn(QStringLiteral("text"), QStringLiteral("Prefix"), fault))
        return false;
    if (!runXdotool(env_, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), prefix})) {
        *fault = QStringLiteral("xdotool could not type");
        return false;
    }
    QString typed;
    // Every key has to show before Rename is clicked; otherwise the files could get a prefix with
    // letters missing.
    if (!pollUntil(
            [&] {
                typed = readingOf(findAccessible(read(fault), QStringLiteral("text"), QStringLiteral("Prefix")));
                return typed == prefix;
            },
            kSettleMs)) {
        *fault = QStringLiteral("the Prefix box reads '%1' %2").arg(typed, *fault);
        return false;
    }
    if (!clickOn(QStringLiteral("push button"), QStringLiteral("Rename !"), fault))
        return false;
    // The assignment inside the test leaves the text in `boxText` once it is not empty.
    if (!pollUntil([&] { return !(*boxText = boxTextIn(read(fault))).isEmpty(); }, kShowMs)) {
        *fault = QStringLiteral("no box after Rename %1").arg(*fault);
        return false;
    }
    // Taken again, so that labelReading() tells what the window shows after the rename.
    tree_ = read(fault);
    return true;
}

// By the process that owns the window: a launcher has not told whose it is.
QList<pid_t> LaunchedWindow::owners() const
{
    QList<pid_t> found;
    QByteArray windows;
    if (!runXdotool(
            env_,
            {QStringLiteral("search"), QStringLiteral("--name"), QLatin1Char('^') + kWindowTitle + QLatin1Char('$')},
            &windows))
        return found;
    for (const QByteArray& window : windows.split('\n')) {
        QByteArray pid;
        // A window may close between the search and this question; it is skipped and the others
        // still count.
        if (window.isEmpty() || !runXdotool(env_, {QStringLiteral("getwindowpid"), QString::fromLatin1(window)}, &pid))
            continue;
        // Output that is no number becomes 0 and is dropped. A process with several windows is
        // listed once.
        const pid_t owner = pid.trimmed().toInt();
        if (owner > 0 && isRunning(owner) && !found.contains(owner))
            found << owner;
    }
    return found;
}

QStringList LaunchedWindow::arguments() const
{
    const QList<pid_t> pids = owners();
    if (pids.isEmpty())
        return {};
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pids.first()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList words;
    // "prog\0a\0b\0" splits into prog, a, b and an empty word; from the second word on, 4 - 2 = 2
    // are kept: a and b. An empty argument in the middle stays.
    for (const QByteArray& word : file.readAll().split('\0'))
        words << QFile::decodeName(word);
    // After the name; the last NUL ends the last argument.
    return words.mid(1, words.size() - 2);
}

void LaunchedWindow::close()
{
    // Looked up at the time of closing, so a second call finds no owner and does nothing.
    for (const pid_t owner : owners())
        terminateOrKill(owner, 5000);
}
