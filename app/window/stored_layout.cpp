/*
 * Fits the stored layout to a font. The constructor derives one factor from the captions, apply()
 * multiplies places and sizes by it, and fitFrame() later takes the frame off the window's size.
 * apply() reads the current geometry as the stored one, so a second call would scale the controls
 * twice.
 */
#include "app/window/stored_layout.h"

#include "app/controls/access_label.h"
#include "app/window/ui_main.h"

#include <QMainWindow>

std::vector<CaptionRoom> StoredLayout::captionRooms()
{
    QMainWindow scratch;
    Ui::TForm1 stored;
    stored.setupUi(&scratch);
    return ::captionRooms(*stored.clientArea);
}

StoredLayout::StoredLayout(const QFont& font, const QWidget& clientArea)
    : scale_(LayoutScale::neededBy(font, ::captionRooms(clientArea), textHeight))
{
}

QSize StoredLayout::windowSize() const
{
    return {scaled(geometry.width()), scaled(geometry.height())};
}

void StoredLayout::apply(QMainWindow& window, QWidget& clientArea) const
{
    QSize extent;
    for (auto* control : clientArea.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect stored = control->geometry();
        control->setGeometry(scaled(stored.x()), scaled(stored.y()), scaled(stored.width()),
                             scaled(stored.height()));
        if (auto* label = qobject_cast<AccessLabel*>(control))
            label->resize(label->sizeHint());
        // right() is x + width - 1, so a control at x 10 and 20 wide needs an extent of 30.
        extent = extent.expandedTo(QSize(control->geometry().right() + 1, control->geometry().bottom() + 1));
    }
    // Scroll bars come when the window gets smaller than what the controls cover.
    clientArea.setMinimumSize(extent);
    window.resize(windowSize());
    window.move(geometry.topLeft());
}

void StoredLayout::fitFrame(QMainWindow& window)
{
    if (frameFitted_ || !window.isVisible())
        return;
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    // No frame yet: the flag stays unset, so a later call tries again.
    if (frame.width() <= 0 && frame.height() <= 0)
        return;
    frameFitted_ = true;
    // resize() sets the inner size: at factor 1, a frame adding 2 by 30 leaves 931 by 629.
    window.resize(windowSize() - frame);
    window.move(geometry.topLeft());
}
