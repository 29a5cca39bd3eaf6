#pragma once

#include <QJsonObject>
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
