/*
 * Sets Qt's override cursor on construction and restores the previous one on destruction, so
 * nested objects undo in order.
 */
#include "app/display/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

WaitCursor::WaitCursor(Qt::CursorShape shape)
{
    QGuiApplication::setOverrideCursor(shape);
}

WaitCursor::~WaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}
