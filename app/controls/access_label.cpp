#include "app/controls/access_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>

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

// As wide as each line's advance, or to the pixel that its last glyph
// reaches where that lies beyond: the text layout's bounding rectangle
// rounds a slanted last glyph a pixel or two past its ink, which takes that
// room from the control beside a caption. Tabs are measured as they are
// drawn, expanded.
int AccessLabel::lineWidth(const QFontMetrics& metrics, const QString& line)
{
    if (line.contains(QLatin1Char('\t')))
        return metrics.boundingRect(QRect(), drawFlags(), line).width();
    const QString shown = readText(line);
    return std::max(metrics.horizontalAdvance(shown), metrics.tightBoundingRect(shown).right() + 1);
}

// An empty caption, or one that is a lone ampersand, still measures as a
// space, so that an empty label keeps the height of a line.
QSize AccessLabel::textSize(const QFontMetrics& metrics, const QString& text)
{
    const bool blank = text.isEmpty() || text == QLatin1String("&");
    const QString measured = blank ? text + QLatin1Char(' ') : text;
    const QStringList lines = measured.split(QLatin1Char('\n'));
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, lineWidth(metrics, line));
    // The height is the font's text height per line; the bounding rectangle
    // can round a pixel above that.
    return QSize(width, metrics.height() + int(lines.size() - 1) * metrics.lineSpacing());
}

QSize AccessLabel::sizeHint() const
{
    return textSize(fontMetrics(), text_);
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
