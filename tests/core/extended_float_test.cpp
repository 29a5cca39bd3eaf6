#include "core/extended_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <random>

using quillmark::extendedProductRounded;
using quillmark::extendedQuotient;

namespace {

struct QuotientCase {
    int a, b;
    double stored;
};

void PrintTo(const QuotientCase& c, std::ostream* os) { *os << c.a << "/" << c.b; }

class ExtendedQuotient : public testing::TestWithParam<QuotientCase> {};

TEST_P(ExtendedQuotient, IsRoundedTwice)
{
    const auto& c = GetParam();
    EXPECT_EQ(extendedQuotient(c.a, c.b), c.stored) << std::hexfloat << extendedQuotient(c.a, c.b);
    // A zero keeps the sign of the quotient, as the x87's does.
    EXPECT_EQ(std::signbit(extendedQuotient(c.a, c.b)), std::signbit(c.stored));
}

INSTANTIATE_TEST_SUITE_P(Quotients, ExtendedQuotient, testing::Values(
    QuotientCase{490, 4000, 0x1.f5c28f5c28f5cp-4},
    QuotientCase{425, 3000, 0x1.2222222222222p-3},
    QuotientCase{425, 1, 425.0},
    QuotientCase{-425, 2, -212.5},
    QuotientCase{425, -2, -212.5},
    QuotientCase{-425, -2, 212.5},
    QuotientCase{0, 7, 0.0},
    QuotientCase{0, -7, -0.0},
    // Rounded once, straight to a double, each would end in ...1.
    QuotientCase{1, 2731, 0x1.7ff4005ffd002p-12},
    QuotientCase{1, 54287, 0x1.350bf1df30356p-16},
    QuotientCase{1, 166403, 0x1.934a8b78a930ep-18}));

TEST_P(ExtendedQuotient, AgreesWithTheX87)
{
    if constexpr (std::numeric_limits<long double>::digits != 64) {
        GTEST_SKIP() << "long double is not the x87's extended format here";
    } else {
        const auto& c = GetParam();
        const volatile double stored = static_cast<double>(static_cast<long double>(c.a) / c.b);
        EXPECT_EQ(c.stored, stored);
        EXPECT_EQ(std::signbit(c.stored), std::signbit(stored));
    }
}

struct ProductCase {
    double x;
    int n;
    int rounded;
};

void PrintTo(const ProductCase& c, std::ostream* os) { *os << std::hexfloat << c.x << " x " << c.n; }

class ExtendedProduct : public testing::TestWithParam<ProductCase> {};

TEST_P(ExtendedProduct, IsRoundedToSixtyFourBitsThenToAnInteger)
{
    const auto& c = GetParam();
    EXPECT_EQ(extendedProductRounded(c.x, c.n), c.rounded);
}

INSTANTIATE_TEST_SUITE_P(Products, ExtendedProduct, testing::Values(
    // 367.4999999999999933: a double product would be 367.5, and 368.
    ProductCase{0x1.f5c28f5c28f5cp-4, 3000, 367},
    ProductCase{0x1.f5c28f5c28f5cp-4, 4000, 490},
    // Exact halves go to the even neighbour.
    ProductCase{0.5, 5, 2},
    ProductCase{0.5, 7, 4},
    ProductCase{-0.5, 5, -2},
    ProductCase{0.5, -5, -2},
    ProductCase{-0.5, -5, 2},
    ProductCase{212.5, 1, 212},
    ProductCase{0.0, 9, 0},
    ProductCase{0.25, 1, 0},
    ProductCase{0.75, 1, 1},
    // Within 2^-64 of a half: the 64-bit rounding lands on the half, where
    // the exact product (as a 113-bit long double holds it) lies past it.
    ProductCase{0x1.6059743a64c29p-4, 4121, 354},
    ProductCase{0x1.eced3eed7561dp-5, 7221, 434},
    ProductCase{0x1.5ddbb94d52cf3p-7, 13253, 142},
    ProductCase{0x1.3858ec62a4f71p-6, 19277, 368},
    // Exactly one half, all 64 bits of it below the point: the even 0.
    ProductCase{0x1p-17, 65536, 0},
    // Rounded to 64 bits, the product carries into a 65th: 2^20.
    ProductCase{0x1.ffffe00801ffp-11, 1073742847, 1048576},
    // The bits cut off below the 64 make it more than a half of the last
    // place kept, and round it up.
    ProductCase{0x1.ffd83ff800ffep+12, 2049, 16780317},
    ProductCase{0x1.ff8803ff003ffp+12, 1025, 8389113}));

TEST_P(ExtendedProduct, AgreesWithTheX87)
{
    if constexpr (std::numeric_limits<long double>::digits != 64) {
        GTEST_SKIP() << "long double is not the x87's extended format here";
    } else {
        const auto& c = GetParam();
        const long double product = static_cast<long double>(c.x) * c.n;
        EXPECT_EQ(c.rounded, static_cast<int>(std::nearbyintl(product)));
    }
}

// Where long double is the x87's format, the integer arithmetic gives the
// hardware's results for any picture size.
TEST(ExtendedArithmetic, AgreesWithTheX87)
{
    if constexpr (std::numeric_limits<long double>::digits != 64) {
        GTEST_SKIP() << "long double is not the x87's extended format here";
    } else {
        std::mt19937 random(27);
        std::uniform_int_distribution<int> side(1, 70000);
        std::uniform_int_distribution<int> box(1, 1000);
        for (int i = 0; i < 200000; ++i) {
            const int a = box(random), b = side(random);
            // volatile: stored as a double even where expressions keep more.
            const volatile double stored = static_cast<double>(static_cast<long double>(a) / b);
            ASSERT_EQ(extendedQuotient(a, b), stored) << a << "/" << b;
            const int n = side(random);
            const long double product = static_cast<long double>(stored) * n;
            ASSERT_EQ(extendedProductRounded(stored, n), static_cast<int>(std::nearbyintl(product)))
                << std::hexfloat << stored << " x " << n;
        }
    }
}

}  // namespace
