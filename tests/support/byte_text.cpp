/*
 * Copies byte strings into QByteArray without decoding them, so bytes that are not UTF-8 survive.
 */
#include "tests/support/byte_text.h"

QByteArray bytes(const std::string& s)
{
    return QByteArray::fromStdString(s);
}

QByteArray joined(const std::vector<std::string>& strings)
{
    QByteArray text;
    for (const auto& s : strings)
        text += "[" + bytes(s) + "]";
    return text;
}
