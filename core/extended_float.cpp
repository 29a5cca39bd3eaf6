#include "core/extended_float.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace quillmark {

namespace {

using Bits = std::uint64_t;
constexpr Bits topBit = Bits{1} << 63;

// To nearest, ties to even: `kept` is what is left of a value once `dropped`
// (a count of units of half the last place, `half` being exactly one half)
// is cut off.
Bits roundedUp(Bits kept, Bits dropped, Bits half)
{
    return dropped > half || (dropped == half && (kept & 1)) ? kept + 1 : kept;
}

// A product of a 53-bit significand and a 32-bit magnitude: up to 85 bits,
// in two words, since 32-bit machines have no wider integer.
struct Wide {
    Bits high;
    Bits low;
};

Wide multiply(Bits significand, Bits magnitude)
{
    const Bits lowPart = (significand & 0xFFFFFFFF) * magnitude;
    const Bits highPart = (significand >> 32) * magnitude;
    const Bits low = lowPart + (highPart << 32);
    return {(highPart >> 32) + (low < lowPart ? 1 : 0), low};
}

// `value` x 2^exponent, to the nearest integer with ties to even.
Bits nearestInteger(Bits value, int exponent)
{
    if (exponent >= 0)
        return value << exponent;
    const int cut = -exponent;
    if (cut > 64)
        return 0;  // below one half
    if (cut == 64)
        return value > topBit ? 1 : 0;
    const Bits part = value & ((Bits{1} << cut) - 1);
    return roundedUp(value >> cut, part, Bits{1} << (cut - 1));
}

}  // namespace

double extendedQuotient(int a, int b)
{
    const Bits dividend = static_cast<Bits>(std::llabs(a));
    const Bits divisor = static_cast<Bits>(std::llabs(b));
    if (dividend == 0)
        return (a < 0) != (b < 0) ? -0.0 : 0.0;
    // Long division, one bit at a time, until the quotient holds 64
    // significant bits; `fraction` of them lie after the binary point.
    Bits quotient = dividend / divisor;
    Bits remainder = dividend % divisor;
    int fraction = 0;
    while (quotient < topBit) {
        remainder <<= 1;
        quotient <<= 1;
        if (remainder >= divisor) {
            remainder -= divisor;
            quotient |= 1;
        }
        ++fraction;
    }
    // The remainder, against the divisor, is what lies beyond: twice it
    // against the divisor says whether that is past one half. No quotient
    // of two ints rounds up to 2^64 here: 64 ones and more than a half
    // would put a / b within 2^-65 of a power of two without being one,
    // which takes a divisor above 2^64.
    quotient = roundedUp(quotient, 2 * remainder, divisor);
    // Stored as a double: 53 of the 64 bits, rounded again.
    const Bits stored = roundedUp(quotient >> 11, quotient & 0x7FF, 0x400);
    const double magnitude = std::ldexp(static_cast<double>(stored), 11 - fraction);
    return (a < 0) != (b < 0) ? -magnitude : magnitude;
}

int extendedProductRounded(double x, int n)
{
    if (x == 0 || n == 0)
        return 0;
    int exponent = 0;
    const double mantissa = std::frexp(std::fabs(x), &exponent);
    const auto significand = static_cast<Bits>(std::ldexp(mantissa, 53));
    exponent -= 53;
    const Wide product = multiply(significand, static_cast<Bits>(std::llabs(n)));

    // The exact product, rounded to a 64-bit significand.
    Bits kept = product.low;
    const int length = product.high != 0 ? 64 + static_cast<int>(std::bit_width(product.high))
                                           : static_cast<int>(std::bit_width(product.low));
    if (length > 64) {
        const int cut = length - 64;
        kept = (product.high << (64 - cut)) | (product.low >> cut);
        const Bits part = product.low & ((Bits{1} << cut) - 1);
        kept = roundedUp(kept, part, Bits{1} << (cut - 1));
        exponent += cut;
        if (kept == 0) {  // rounded up to 2^64
            kept = topBit;
            ++exponent;
        }
    }
    const auto magnitude = static_cast<int>(nearestInteger(kept, exponent));
    return (x < 0) != (n < 0) ? -magnitude : magnitude;
}

}  // namespace quillmark
