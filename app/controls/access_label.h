#pragma once

#include <QWidget>

class QFontMetrics;

// A caption that sizes itself to its text and always shows an ampersand as
// the underline of the next letter, also in texts the program puts in.
// QLabel does that only with a buddy, and a buddy would make the letter a
// shortcut, which these captions do not have.
class AccessLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    explicit AccessLabel(QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    static int drawFlags();
    // The size a label takes to show the text whole in a font.
    static QSize textSize(const QFontMetrics& metrics, const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static int lineWidth(const QFontMetrics& metrics, const QString& line);
    void fitToText();

    QString text_;
};
