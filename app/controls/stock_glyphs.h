#pragma once

class QIcon;

// The 18 x 18 pictures of the stock button kinds. The disabled look is the
// style's greyed version of the same picture.
namespace stock_glyphs {

constexpr int size = 18;

QIcon tick();
QIcon door();
QIcon cross();

}  // namespace stock_glyphs
