#pragma once

#include <QByteArray>

#include <string>
#include <vector>

// Names are bytes; these show them to Qt Test as they are, so that a
// failing QCOMPARE prints the bytes that differ.
QByteArray bytes(const std::string& s);

// Each string in brackets, one after the other: a list that QCOMPARE
// prints whole.
QByteArray joined(const std::vector<std::string>& strings);
