/*
 * Polls every 10 ms for an active modal message box, records it, then answers it. The timer also
 * fires inside the nested event loop of a box's exec(), while the code that opened the box is
 * blocked.
 */
#include "message_box_catcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QTest>

MessageBoxCatcher::MessageBoxCatcher(Answer answer) : answer_(std::move(answer))
{
    connect(&timer_, &QTimer::timeout, this, &MessageBoxCatcher::poll);
    timer_.start(10);
}

MessageBoxCatcher::Answer MessageBoxCatcher::pressKey(Qt::Key key)
{
    return [key](QMessageBox& box) { QTest::keyClick(&box, key); };
}

void MessageBoxCatcher::poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    Seen seen;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.buttonCount = static_cast<int>(box->buttons().size());
    seen.buttonText = box->buttons().isEmpty() ? QString() : box->buttons().first()->text();
    const QRect screen = box->screen()->geometry();
    const QPoint offset = box->frameGeometry().center() - screen.center();
    seen.centredOnScreen = offset.manhattanLength() <= 2;
    seen.modal = box->isModal();
    // Recorded before the answer, which may close the box.
    seen_.append(seen);
    answer_(*box);
    closed_ = !box->isVisible();
    // Closes a box that the answer left open, so that a blocked exec() returns; closedBox() stays
    // false for it.
    if (!closed_)
        box->done(0);
}
