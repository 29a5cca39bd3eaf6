#pragma once

#include <stdexcept>

namespace quillmark {

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// The box that every preview is fitted into.
constexpr int previewBoxWidth = 490;
constexpr int previewBoxHeight = 425;

// Thrown by fitSize for a 0 x 0 picture (an empty file): the fit divides
// by the picture's size.
class FloatDivideByZero : public std::runtime_error {
public:
    FloatDivideByZero();
};

// The picture's size scaled, proportions kept, to fit the preview box.
// Small pictures are enlarged. The ratios are divided at extended
// precision and stored as double; the products are formed at extended
// precision from that double and rounded half to even. 4:3 pictures land
// near an exact half, so each of those steps decides between two sizes.
Size fitSize(int W, int H);

// The source index that target index `target` of `targetLength` takes in a
// nearest-pixel stretch over `sourceLength` (the source pixel under the
// target pixel's centre). targetLength and sourceLength must be positive.
int nearestSource(int target, int targetLength, int sourceLength);

}  // namespace quillmark
