/*
 * Feeds a widget the enter and drop events of a drag without a real drag. RawUriList answers Qt's
 * data requests from its stored bytes, and sendDrop sends the two events synchronously, so the
 * answer is known on return.
 */
#include "tests/support/drop_events.h"

#include <QApplication>
#include <QDropEvent>

#include <utility>

RawUriList::RawUriList(QByteArray raw, QByteArray text) : raw_(std::move(raw)), text_(std::move(text)) {}

QStringList RawUriList::formats() const
{
    QStringList types{QStringLiteral("text/uri-list")};
    if (!text_.isEmpty())
        types << QStringLiteral("text/plain");
    return types;
}

bool RawUriList::hasFormat(const QString& type) const
{
    // Derived from formats(), so the two cannot disagree and empty text is not offered.
    return formats().contains(type);
}

QVariant RawUriList::retrieveData(const QString& type, QMetaType) const
{
    if (!hasFormat(type))
        return {};
    return type == QLatin1String("text/plain") ? QVariant(QString::fromUtf8(text_)) : QVariant(raw_);
}

Qt::DropAction sendDrop(QObject* receiver, const QMimeData& data, QPoint at, Qt::DropActions offered,
                        Qt::KeyboardModifiers modifiers)
{
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(receiver, &enter);
    // A refused entry ends the drag: the receiver gets no drop event.
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDropEvent dropped(at, offered, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(receiver, &dropped);
    return dropped.isAccepted() ? dropped.dropAction() : Qt::IgnoreAction;
}
