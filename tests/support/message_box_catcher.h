#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// Answers the modal message boxes that a test's actions open, and keeps
// what each one showed.
class MessageBoxCatcher : public QObject {
    Q_OBJECT

public:
    struct Seen {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttonCount = 0;
        QString buttonText;
        bool centredOnScreen = false;
        bool modal = false;
    };

    // How to close a box: by default the Enter key.
    using Answer = std::function<void(QMessageBox&)>;

    explicit MessageBoxCatcher(Answer answer = pressKey(Qt::Key_Return));

    static Answer pressKey(Qt::Key key);

    const QList<Seen>& seen() const { return seen_; }
    bool closedBox() const { return closed_; }

private:
    void poll();

    Answer answer_;
    QTimer timer_;
    QList<Seen> seen_;
    bool closed_ = false;
};
