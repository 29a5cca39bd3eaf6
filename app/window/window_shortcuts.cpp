#include "app/window/window_shortcuts.h"

#include "app/controls/menu_bar_item_accessible.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace {

void pressIfEnabled(QAbstractButton* button)
{
    if (button->isEnabled())
        button->click();
}

}  // namespace

WindowShortcuts::WindowShortcuts(QWidget* window, QWidget* list, QAbstractButton* up,
                                 QAbstractButton* down, QAbstractButton* remove, QAction* undo)
    : QObject(window), list_(list), remove_(remove)
{
    pressOnKey(window, Qt::ALT | Qt::Key_Up, up);
    pressOnKey(window, Qt::ALT | Qt::Key_Down, down);
    up->setAccessibleDescription(QStringLiteral("Moves the selected files up (Alt+Up)"));
    down->setAccessibleDescription(QStringLiteral("Moves the selected files down (Alt+Down)"));
    remove->setAccessibleDescription(QStringLiteral("Removes the selected files from the list (Delete)"));
    describeMenuBarItem(undo, QStringLiteral("Gives the files of the last rename their old names back (Ctrl+Z)"));
    // Delete is the list's own key, not the window's: in an edit box it
    // deletes text.
    list->installEventFilter(this);
}

// The shortcut lives in the window, and is the window's input: a run's
// InputBlocker keeps it away.
void WindowShortcuts::pressOnKey(QWidget* window, QKeyCombination key, QAbstractButton* button)
{
    auto* shortcut = new QShortcut(QKeySequence(key), window);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, button, [button] { pressIfEnabled(button); });
}

// While Remove is disabled, Delete reaches the list as it always has.
bool WindowShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (key.key() == Qt::Key_Delete && key.modifiers() == Qt::NoModifier && remove_->isEnabled()) {
            remove_->click();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
