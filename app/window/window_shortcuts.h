#pragma once

#include <QObject>

class QAbstractButton;
class QAction;
class QWidget;

// The keys of the buttons that take no focus: Alt+Up and Alt+Down press Up
// and Down from anywhere in the window, and Delete in the list presses
// Remove while Remove is enabled. Each button's accessible description
// names its key, and so does the description of the menu item `undo`
// (Ctrl+Z, its own shortcut). The keys press the buttons themselves, so they do exactly
// what a click does, and nothing while a button is disabled.
class WindowShortcuts : public QObject {
    Q_OBJECT

public:
    WindowShortcuts(QWidget* window, QWidget* list, QAbstractButton* up, QAbstractButton* down,
                    QAbstractButton* remove, QAction* undo);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pressOnKey(QWidget* window, QKeyCombination key, QAbstractButton* button);

    QWidget* list_;
    QAbstractButton* remove_;
};
