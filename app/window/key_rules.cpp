/*
 * Turns key presses on the table's controls into button clicks. Line edits that enter the default
 * report it through returnPressed; other controls that can have the focus get an event filter,
 * which picks a button by the control's role. A key that picks no button goes on to the control.
 */
#include "app/window/key_rules.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>

#include <algorithm>

namespace {

bool isEnter(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

}  // namespace

KeyRules::KeyRules(QAbstractButton& defaultButton, std::initializer_list<Rule> table, QObject* parent)
    : QObject(parent), defaultButton_(defaultButton), table_(table)
{
    for (const Rule& rule : table_) {
        auto* edit = qobject_cast<QLineEdit*>(rule.control);
        if (rule.role == Role::EntersDefault && edit)
            connect(edit, &QLineEdit::returnPressed, &defaultButton_, &QAbstractButton::click);
        else if (rule.role != Role::AccessKeyButton)
            rule.control->installEventFilter(this);
    }
}

// The control must be in the table, as there is no answer for a missing one; the constructor
// installs the filter on table controls only.
KeyRules::Role KeyRules::roleOf(const QObject* control) const
{
    const auto rule = std::ranges::find(table_, control, &Rule::control);
    return rule->role;
}

// Compares as if Alt were held: a plain R becomes Alt+R and matches the caption "&Remove". Shift
// does not matter, and a disabled button is passed over.
QAbstractButton* KeyRules::buttonForAccessKey(const QKeyEvent& key) const
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return nullptr;
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key.key())));
    for (const Rule& rule : table_) {
        auto* button = qobject_cast<QAbstractButton*>(rule.control);
        if (button && rule.role != Role::EntersDefault && button->isEnabled() &&
            QKeySequence::mnemonic(button->text()) == pressed)
            return button;
    }
    return nullptr;
}

bool KeyRules::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    QAbstractButton* pressed = nullptr;
    if (roleOf(watched) == Role::EntersDefault)
        pressed = isEnter(key) ? &defaultButton_ : nullptr;
    else if (isEnter(key))
        pressed = qobject_cast<QAbstractButton*>(watched);
    else
        pressed = buttonForAccessKey(key);
    if (!pressed)
        return false;
    // click() does nothing on a disabled button, but the key is still used up.
    pressed->click();
    return true;
}
