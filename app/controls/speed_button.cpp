/*
 * Hands the double-click event, which Qt sends in place of a second press, to the ordinary press
 * handling.
 */
#include "app/controls/speed_button.h"

#include <QMouseEvent>

SpeedButton::SpeedButton(QWidget* parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
}

void SpeedButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}
