#pragma once

#include <QObject>

#include <initializer_list>
#include <vector>

class QAbstractButton;
class QKeyEvent;
class QWidget;

// Qt has no default button outside dialogs, and there a push button lets
// Enter pass to its parent. These rules give the window its default button,
// give a focused button Enter, and give buttons their access keys without
// Alt. One table says which control plays which part.
class KeyRules : public QObject {
    Q_OBJECT

public:
    enum class Role {
        // Enter presses the default button: a list box, an edit box.
        EntersDefault,
        // Takes the focus; Enter presses it, and a letter presses the button
        // whose access key it is.
        FocusedButton,
        // Never has the focus, but answers to its access key.
        AccessKeyButton,
    };
    struct Rule {
        QWidget* control;
        Role role;
    };

    KeyRules(QAbstractButton& defaultButton, std::initializer_list<Rule> table, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Role roleOf(const QObject* control) const;
    QAbstractButton* buttonForAccessKey(const QKeyEvent& key) const;

    QAbstractButton& defaultButton_;
    std::vector<Rule> table_;
};
