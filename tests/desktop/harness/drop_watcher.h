#pragma once

#include <QByteArray>
#include <QObject>

class QEvent;

// What the drops that reach a window offered: the source's actions, the
// keys held and the raw list of URLs, as the source wrote it.
class DropWatcher : public QObject {
public:
    explicit DropWatcher(QObject* target);

    int drops = 0;
    Qt::DropActions offered;
    Qt::KeyboardModifiers modifiers;
    QByteArray uriList;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
