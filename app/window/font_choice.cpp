#include "app/window/font_choice.h"

#include "app/window/stored_layout.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace {

// The faces taken before the desktop's sans-serif, in this order, where one
// is installed and its captions fit the stored rooms at the stored text
// height: the window then keeps every stored place and size. The layout was
// drawn for MS Sans Serif at 8 points. DejaVu Sans Condensed (Debian's
// fonts-dejavu-extra) is as high and narrow enough; DejaVu Sans, Debian's
// sans-serif, is as high but too wide for "Total files :" and would make the
// whole window grow.
const QStringList& preferredFamilies()
{
    static const QStringList families{QStringLiteral("MS Sans Serif"),
                                      QStringLiteral("DejaVu Sans Condensed")};
    return families;
}

QFont fontAtStoredSize(const QString& family)
{
    QFont font;
    font.setFamilies({family});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

}  // namespace

QFont chooseStoredFont()
{
    const std::vector<CaptionRoom> rooms = StoredLayout::captionRooms();
    for (const QString& family : preferredFamilies()) {
        const QFont font = fontAtStoredSize(family);
        if (QFontDatabase::hasFamily(family) &&
            LayoutScale::neededBy(font, rooms, StoredLayout::textHeight).isOne())
            return font;
    }
    return fontAtStoredSize(QStringLiteral("sans-serif"));
}
