#include "app/access_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

AccessLabel::AccessLabel(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    fitToText();
}

int AccessLabel::drawFlags()
{
    return Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextExpandTabs;
}

void AccessLabel::setText(const QString& text)
{
    text_ = text;
    fitToText();
    update();
}

// An empty caption, or one that is a lone ampersand, still measures as a
// space, so that an empty label keeps the height of a line.
QSize AccessLabel::sizeHint() const
{
    const bool blank = text_.isEmpty() || text_ == QLatin1String("&");
    const QString measured = blank ? text_ + QLatin1Char(' ') : text_;
    // The height is the font's text height per line; the bounding rectangle
    // can round a pixel above that.
    const QFontMetrics metrics = fontMetrics();
    const int lines = int(measured.count(QLatin1Char('\n'))) + 1;
    const int width = metrics.boundingRect(QRect(), drawFlags(), measured).width();
    return QSize(width, metrics.height() + (lines - 1) * metrics.lineSpacing());
}

void AccessLabel::fitToText()
{
    resize(sizeHint());
}

void AccessLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        fitToText();
    QWidget::changeEvent(event);
}

void AccessLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(&painter, rect(), drawFlags(), palette(), isEnabled(), text_,
                          QPalette::WindowText);
}
