#pragma once

#include <QPushButton>

// A push button that never takes the focus, so that the list keeps its
// selection in view while the user moves entries, and that counts the
// second press of a double-click as a click of its own.
class SpeedButton : public QPushButton {
    Q_OBJECT

public:
    explicit SpeedButton(QWidget* parent = nullptr);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
