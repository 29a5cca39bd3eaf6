#include "app/window/layout_scale.h"

#include "app/controls/access_label.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace {

bool sameRow(const QRect& a, const QRect& b)
{
    return a.top() <= b.bottom() && b.top() <= a.bottom();
}

// The control nearest to the right of a caption, on its row.
int roomRightOf(const QWidget& label, const QWidget& area)
{
    int room = INT_MAX;
    for (const auto* control : area.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const int gap = control->x() - label.x();
        if (control != &label && gap > 0 && sameRow(control->geometry(), label.geometry()))
            room = std::min(room, gap);
    }
    return room;
}

}  // namespace

std::vector<CaptionRoom> captionRooms(const QWidget& area)
{
    std::vector<CaptionRoom> rooms;
    for (const auto* label : area.findChildren<AccessLabel*>(Qt::FindDirectChildrenOnly)) {
        const int room = roomRightOf(*label, area);
        if (!label->text().isEmpty() && room != INT_MAX)
            rooms.push_back({label->text(), room});
    }
    return rooms;
}

LayoutScale::LayoutScale(int numerator, int denominator)
    : numerator_(numerator), denominator_(denominator)
{
}

bool LayoutScale::isBelow(const LayoutScale& other) const
{
    return numerator_ * other.denominator_ < other.numerator_ * denominator_;
}

// A caption w pixels wide in a room of r stored pixels needs w / r: places
// rounded to the nearest pixel at that factor keep the room's two edges
// exactly w apart, so the caption fits to the pixel and needs no margin.
LayoutScale LayoutScale::neededBy(const QFont& font, const std::vector<CaptionRoom>& rooms,
                                  int storedTextHeight)
{
    const QFontMetrics metrics(font);
    LayoutScale needed(metrics.height(), storedTextHeight);
    for (const CaptionRoom& room : rooms) {
        const LayoutScale fitting(AccessLabel::textSize(metrics, room.caption).width(), room.room);
        if (needed.isBelow(fitting))
            needed = fitting;
    }
    return needed;
}

int LayoutScale::scaled(int storedPixels) const
{
    // Rounds a half up; with the stored text height 13, an odd denominator,
    // no quotient ends in exactly a half anyway.
    return (2 * storedPixels * numerator_ + denominator_) / (2 * denominator_);
}
