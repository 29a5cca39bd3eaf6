#pragma once

#include <QString>

#include <vector>

class QFont;
class QWidget;

// A caption of the stored layout and the room that the layout gives it: from
// its own left edge to the left edge of the control to its right, in stored
// pixels.
struct CaptionRoom {
    QString caption;
    int room = 0;
};

// The captions that the stored layout in area holds, each with its room. The
// labels that the program fills in have no caption of their own and are left
// out: they grow to the right as their text does.
std::vector<CaptionRoom> captionRooms(const QWidget& area);

// The one factor by which every stored place and size of the window is
// drawn, kept as a fraction so that a factor of one gives back the stored
// pixels exactly.
class LayoutScale {
public:
    LayoutScale() = default;

    // What a font needs: its text height over the stored one, or what the
    // widest of the captions needs to fit in its room, whichever is greater.
    static LayoutScale neededBy(const QFont& font, const std::vector<CaptionRoom>& rooms,
                                int storedTextHeight);

    // To the nearest pixel.
    int scaled(int storedPixels) const;
    double factor() const { return double(numerator_) / denominator_; }
    bool isOne() const { return numerator_ == denominator_; }

private:
    LayoutScale(int numerator, int denominator);
    bool isBelow(const LayoutScale& other) const;

    int numerator_ = 1;
    int denominator_ = 1;
};
