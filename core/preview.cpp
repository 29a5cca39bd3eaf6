#include "core/preview.h"

#include "core/extended_float.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quillmark {

FloatDivideByZero::FloatDivideByZero()
    : std::runtime_error("Division par zéro en virgule flottante")
{
}

namespace {

// Where long double is the x87's extended format and a double expression
// is a double, the hardware computes the fit; elsewhere the same
// arithmetic is done in integers. On 32-bit x86 the doubles are the x87's
// too, and a library that sets its precision to theirs would change the
// fit there.
constexpr bool longDoubleIsExtended = std::numeric_limits<long double>::digits == 64 && FLT_EVAL_METHOD == 0;

// Extended-precision quotient, then stored: the stored double is what the
// products are formed from.
double storedRatio(int box, int length)
{
    if constexpr (longDoubleIsExtended)
        return static_cast<double>(static_cast<long double>(box) / length);
    else
        return extendedQuotient(box, length);
}

// nearbyintl follows the current rounding mode, which is the default
// round-half-to-even: the control word is never changed.
int roundedProduct(double ratio, int length)
{
    if constexpr (longDoubleIsExtended)
        return static_cast<int>(std::nearbyintl(static_cast<long double>(ratio) * length));
    else
        return extendedProductRounded(ratio, length);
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
