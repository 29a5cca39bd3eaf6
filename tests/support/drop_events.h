#pragma once

#include <QByteArray>
#include <QMimeData>
#include <QPoint>

class QObject;

// A drag's list as the platforms hand it over, byte for byte. QMimeData's
// own store would pass a uri-list through QUrl, which trims each line and
// turns raw bytes that are not UTF-8 into replacement characters.
// Some sources offer the paths as plain text too.
class RawUriList : public QMimeData {
public:
    explicit RawUriList(QByteArray raw, QByteArray text = {});

    QStringList formats() const override;
    bool hasFormat(const QString& type) const override;

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override;

private:
    QByteArray raw_;
    QByteArray text_;
};

// A drag of `data` entering `receiver` at `at`, then dropped there, as a
// platform delivers it: the drop goes only where the entry was taken.
// Returns the action that the drop was answered with, or IgnoreAction
// where the entry or the drop was refused.
Qt::DropAction sendDrop(QObject* receiver, const QMimeData& data, QPoint at,
                        Qt::DropActions offered = Qt::CopyAction,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier);
