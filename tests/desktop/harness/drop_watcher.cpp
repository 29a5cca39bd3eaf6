/*
 * Copies what each drop on the target carries as it arrives, keeping the latest one's data and a
 * running count.
 */
#include "tests/desktop/harness/drop_watcher.h"

#include <QDropEvent>
#include <QMimeData>

DropWatcher::DropWatcher(QObject* target)
{
    target->installEventFilter(this);
}

bool DropWatcher::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Drop) {
        const auto& drop = static_cast<const QDropEvent&>(*event);
        ++drops;
        offered = drop.possibleActions();
        modifiers = drop.modifiers();
        uriList = drop.mimeData()->data(QStringLiteral("text/uri-list"));
    }
    // The target still handles the drop itself.
    return false;
}
