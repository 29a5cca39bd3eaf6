#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <functional>

// One reading of a program's accessibility tree, with where each object is
// drawn, as a screen reader's library gives it: atspi_reader.py --places,
// run by /usr/bin/python3 in `env` (the program's session bus, through
// which the accessibility bus is found). The event loop goes on meanwhile,
// for a program in this process that is read too. The tree, or an empty
// object with the reason in `fault`.
QJsonObject readAccessibilityTree(const QString& reader, const QString& application,
                                  const QProcessEnvironment& env, QString* fault);

// Calls `visit` on `node` and on each node below it, depth first.
void forEachAccessible(const QJsonObject& node, const std::function<void(const QJsonObject&)>& visit);

// The objects of a program that gain the focus, one after the other, as a
// screen reader follows them: atspi_reader.py --focus, running until
// stop(). What the tree leaves out, Qt's popup menus, shows here.
class AccessibleFocusWatch {
public:
    AccessibleFocusWatch() = default;
    ~AccessibleFocusWatch();
    AccessibleFocusWatch(const AccessibleFocusWatch&) = delete;
    AccessibleFocusWatch& operator=(const AccessibleFocusWatch&) = delete;

    // Returns once the reader listens.
    bool start(const QString& reader, const QString& application, const QProcessEnvironment& env, QString* fault);
    // The next object focused ({"role", "name"}) within `timeoutMs`; empty
    // if none.
    QJsonObject next(int timeoutMs);
    void stop();

private:
    QJsonObject nextLine(int timeoutMs);

    QProcess process_;
};
