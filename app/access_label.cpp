#include "app/access_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace {

// The caption as it reads: an ampersand only marks the next letter, and
// two stand for one.
QString readText(QString caption)
{
    return caption.replace(QLatin1String("&&"), QLatin1String("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// Read as static text, by its caption unless it has a name of its own. The
// caption is its value too, and its description when it is named, so that
// a label named for what it shows ("Total files") still reads what it shows.
class AccessLabelAccessible : public QAccessibleWidget {
public:
    explicit AccessLabelAccessible(AccessLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        const QString shown = readText(static_cast<const AccessLabel*>(widget())->text());
        const bool named = !widget()->accessibleName().isEmpty();
        switch (kind) {
        case QAccessible::Name:
            return named ? widget()->accessibleName() : shown;
        case QAccessible::Value:
            return shown;
        case QAccessible::Description:
            if (named && widget()->accessibleDescription().isEmpty())
                return shown;
            break;
        default:
            break;
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* accessibleFor(const QString& className, QObject* object)
{
    if (className == QLatin1String("AccessLabel"))
        return new AccessLabelAccessible(static_cast<AccessLabel*>(object));
    return nullptr;
}

}  // namespace

AccessLabel::AccessLabel(QWidget* parent) : QWidget(parent)
{
    static const bool readable = (QAccessible::installFactory(accessibleFor), true);
    Q_UNUSED(readable);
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
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, accessibleName().isEmpty() ? QAccessible::NameChanged
                                                                 : QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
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
