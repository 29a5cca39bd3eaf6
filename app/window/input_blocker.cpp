/*
 * Sits on the application as an event filter for as long as the object lives. An event is
 * swallowed when its type counts as input and its target belongs to the blocked window; isInput
 * settles the first, isBlocked the second. Other events, such as paints and timers, pass, so the
 * window can still redraw while blocked.
 */
#include "app/window/input_blocker.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

}  // namespace

InputBlocker::InputBlocker(QWidget* window, QWidget* letThrough)
    : window_(window), letThrough_(letThrough)
{
    qApp->installEventFilter(this);
}

InputBlocker::~InputBlocker()
{
    qApp->removeEventFilter(this);
}

namespace {

// A shortcut or an action is no widget, but its key is the widget's input.
QWidget* owningWidget(QObject* object)
{
    while (object && !object->isWidgetType())
        object = object->parent();
    return static_cast<QWidget*>(object);
}

}  // namespace

bool InputBlocker::isBlocked(QObject* watched, QEvent::Type type) const
{
    // Input from the desktop reaches the native window before Qt hands it to a widget, so it is
    // stopped here already. A box with a native window of its own does not match.
    if (auto* window = qobject_cast<QWindow*>(watched))
        return window == window_->windowHandle();
    auto* widget = type == QEvent::Shortcut ? owningWidget(watched) : qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    // Must come before the window test, which would also hold for a let-through widget nested in
    // the window.
    if (letThrough_ && (widget == letThrough_ || letThrough_->isAncestorOf(widget)))
        return false;
    return widget == window_ || window_->isAncestorOf(widget);
}

// An ignored drag is refused, and an ignored close leaves the window open.
bool InputBlocker::eventFilter(QObject* watched, QEvent* event)
{
    if (isInput(event->type()) && isBlocked(watched, event->type())) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
