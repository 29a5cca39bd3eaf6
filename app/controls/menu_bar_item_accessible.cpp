/*
 * Gives a described menu bar action its own accessible interface, built on demand from the live
 * action. describeMenuBarItem installs the factory and stores the description as a dynamic
 * property; when Qt asks for the interface of a QAction, accessibleFor looks for that property and
 * answers only if it is there. The interface keeps no copy of text, state or shortcut, so each
 * query reads the action as it is then. Window, parent and place on the screen come from the menu
 * bar that barOf finds.
 */
#include "app/controls/menu_bar_item_accessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QMenuBar>
#include <QPointer>
#include <QWindow>

namespace {

const char* const descriptionProperty = "quillmarkAccessibleDescription";

// An action may belong to several widgets, so the first menu bar among them counts. The action
// must not be null; isValid tests that before it asks.
QMenuBar* barOf(const QAction* action)
{
    for (QObject* owner : action->associatedObjects())
        if (auto* bar = qobject_cast<QMenuBar*>(owner))
            return bar;
    return nullptr;
}

// Read as Qt reads an item of a menu bar, with its description besides:
// a menu item, named by its text without the ampersand, with its shortcut
// as its key, pressed by its one action.
class MenuBarItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit MenuBarItemAccessible(QAction* action) : action_(action) {}

    bool isValid() const override { return action_ && barOf(action_); }
    QObject* object() const override { return action_; }
    QWindow* window() const override
    {
        QMenuBar* bar = barOf(action_);
        // The bar's top-level widget has no window handle until its native window is made, so this
        // may be null even with a bar.
        return bar ? bar->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(barOf(action_));
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return QString(action_->text()).remove(QLatin1Char('&'));
        case QAccessible::Description:
            return action_->property(descriptionProperty).toString();
        case QAccessible::Accelerator:
            return action_->shortcut().toString(QKeySequence::NativeText);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        QMenuBar* bar = barOf(action_);
        const QRect item = bar->actionGeometry(action_);
        // actionGeometry counts from the bar's corner, while accessibility wants screen
        // coordinates. With the bar at (100, 200), an item at (40, 0) is reported at (140, 200),
        // its size unchanged.
        return QRect(bar->mapToGlobal(item.topLeft()), item.size());
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.disabled = !action_->isEnabled();
        state.invisible = !action_->isVisible();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters because the result is a void pointer: the action interface is the
        // second base and has an address of its own, which a plain `this` would miss.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && action_->isEnabled())
            action_->trigger();
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (name != pressAction() || action_->shortcut().isEmpty())
            return {};
        return {action_->shortcut().toString(QKeySequence::NativeText)};
    }

private:
    // Becomes null when the action is destroyed, which lets isValid answer false for an interface
    // that outlives it.
    QPointer<QAction> action_;
};

QAccessibleInterface* accessibleFor(const QString& className, QObject* object)
{
    // Null leaves the object to Qt's other factories, so actions without a description keep their
    // usual reading. The class name also makes the cast below hold.
    if (className != QLatin1String("QAction") || !object->property(descriptionProperty).isValid())
        return nullptr;
    return new MenuBarItemAccessible(static_cast<QAction*>(object));
}

}  // namespace

void describeMenuBarItem(QAction* action, const QString& description)
{
    // A static local is initialised once, so the factory is installed by the first call and not
    // again; the comma expression merely gives the variable its value.
    static const bool readable = (QAccessible::installFactory(accessibleFor), true);
    Q_UNUSED(readable);
    action->setProperty(descriptionProperty, description);
}
