#pragma once

#include "app/window/layout_scale.h"

#include <QRect>

#include <vector>

class QFont;
class QMainWindow;
class QWidget;

// The window's layout as main.ui stores it: fixed pixels, drawn for a text
// height of 13 and for captions that fit their rooms. Another font scales
// every place and size by one factor: its text height over 13, or what its
// widest caption needs, whichever is greater; to the nearest pixel.
class StoredLayout {
public:
    static constexpr int textHeight = 13;
    static constexpr QRect geometry{257, 138, 933, 659};  // frame included

    // Read off the stored layout itself, made once more apart from any window.
    static std::vector<CaptionRoom> captionRooms();

    StoredLayout() = default;
    // The scale that `font` needs for the captions of `clientArea`.
    StoredLayout(const QFont& font, const QWidget& clientArea);

    const LayoutScale& scale() const { return scale_; }
    int scaled(int storedPixels) const { return scale_.scaled(storedPixels); }

    // Every control of `clientArea` at its scaled place and size, and the
    // window at its scaled size and its designed place, not centred.
    void apply(QMainWindow& window, QWidget& clientArea) const;

    // The stored size is the outer one, so the frame comes off the inside,
    // once, as soon as the window has a frame.
    void fitFrame(QMainWindow& window);

private:
    QSize windowSize() const;

    LayoutScale scale_;
    bool frameFitted_ = false;
};
