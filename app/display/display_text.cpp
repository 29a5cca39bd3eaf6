/*
 * Decodes bytes as strict UTF-8 first and falls back to Latin-1 for the whole text on any error.
 */
#include "app/display/display_text.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

QString bytesForDisplay(std::string_view bytes)
{
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Stateless makes a sequence cut off at the end an error too, rather than a remainder kept for
    // a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(view);
    if (utf8.hasError())
        return QString::fromLatin1(view);
    return text;
}
