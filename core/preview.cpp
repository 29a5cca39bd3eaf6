#include "core/preview.h"

#include <cmath>
#include <cstdint>

namespace quillmark {

FloatDivideByZero::FloatDivideByZero()
    : std::runtime_error("Division par zéro en virgule flottante")
{
}

namespace {

// Extended-precision quotient, then stored: the stored double is what the
// products are formed from.
double storedRatio(int box, int length)
{
    return static_cast<double>(static_cast<long double>(box) / length);
}

// nearbyintl follows the current rounding mode, which is the default
// round-half-to-even: the control word is never changed.
int roundedProduct(double ratio, int length)
{
    return static_cast<int>(std::nearbyintl(static_cast<long double>(ratio) * length));
}

}  // namespace

Size fitSize(int W, int H)
{
    // Checked explicitly: the floating-point unit keeps its default masks,
    // so the division itself would quietly give infinity.
    if (W == 0 || H == 0)
        throw FloatDivideByZero();
    const double rH = storedRatio(previewBoxHeight, H);
    const double rW = storedRatio(previewBoxWidth, W);
    const double r = rH >= rW ? rW : rH;
    return {roundedProduct(r, W), roundedProduct(r, H)};
}

int nearestSource(int target, int targetLength, int sourceLength)
{
    const std::int64_t twice = 2 * static_cast<std::int64_t>(target) + 1;
    return static_cast<int>(twice * sourceLength / (2 * static_cast<std::int64_t>(targetLength)));
}

}  // namespace quillmark
