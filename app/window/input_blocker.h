#pragma once

#include <QEvent>
#include <QObject>

class QWidget;

// Keeps every input away from a window and its controls for as long as it
// lives: keys, clicks, the wheel, drags and drops, menus and the frame's
// close request. Widgets given as let through (a box over the window, say)
// and their children take their input as ever. A modal box blocks what the
// desktop sends, but only once it is shown, and not what reaches the
// widgets by another way. The window's shortcuts and actions are blocked
// with it.
class InputBlocker : public QObject {
    Q_OBJECT

public:
    InputBlocker(QWidget* window, QWidget* letThrough);
    ~InputBlocker() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isBlocked(QObject* watched, QEvent::Type type) const;

    QWidget* window_;
    QWidget* letThrough_;
};
