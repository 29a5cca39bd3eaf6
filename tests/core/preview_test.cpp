#include "core/preview.h"

#include "tests/core/test_images.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#if defined(__i386__)
#include <fpu_control.h>
#endif

namespace quillmark {
void PrintTo(const Size& size, std::ostream* os) { *os << size.width << "x" << size.height; }
}  // namespace quillmark

using quillmark::FloatDivideByZero;
using quillmark::Size;
using quillmark::fitSize;
using quillmark::nearestSource;

namespace {

struct FitCase {
    int width, height;
    Size fitted;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class FitTable : public testing::TestWithParam<FitCase> {};

TEST_P(FitTable, GivesTheFittedSize)
{
    const auto& c = GetParam();
    EXPECT_EQ(fitSize(c.width, c.height), c.fitted);
}

INSTANTIATE_TEST_SUITE_P(Pictures, FitTable, testing::Values(
    FitCase{800, 600, {490, 368}},
    FitCase{1024, 768, {490, 368}},
    // 4:3 near an exact half: an all-double or all-long-double fit gives 368.
    FitCase{4000, 3000, {490, 367}},
    FitCase{1000, 750, {490, 367}},
    FitCase{480, 360, {490, 367}},
    FitCase{300, 225, {490, 367}},
    FitCase{600, 800, {319, 425}},
    FitCase{490, 425, {490, 425}},
    // Enlarged: the ratio is not capped at 1.
    FitCase{100, 100, {425, 425}},
    FitCase{1, 1, {425, 425}},
    FitCase{5000, 10, {490, 1}},
    FitCase{10000, 5, {490, 0}},
    // Width exactly 212.5: the half goes to the even neighbour.
    FitCase{256, 512, {212, 425}},
    FitCase{65500, 65500, {425, 425}}));

class ZeroSide : public testing::TestWithParam<Size> {};

TEST_P(ZeroSide, RaisesTheDivisionError)
{
    const Size picture = GetParam();
    try {
        fitSize(picture.width, picture.height);
        FAIL() << "no error";
    } catch (const FloatDivideByZero& e) {
        EXPECT_STREQ(e.what(), "Division par zéro en virgule flottante");
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ZeroSide, testing::Values(Size{0, 0}, Size{0, 7}, Size{7, 0}));

// Qt relies on the default floating-point environment.
TEST(Fit, LeavesTheFloatingPointEnvironmentAlone)
{
    std::fenv_t before;
    ASSERT_EQ(std::fegetenv(&before), 0);
    const int trapsBefore = fegetexcept();
    std::feclearexcept(FE_ALL_EXCEPT);
    fitSize(4000, 3000);
    EXPECT_THROW(fitSize(0, 0), FloatDivideByZero);
    std::fenv_t after;
    ASSERT_EQ(std::fegetenv(&after), 0);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID), 0);
    EXPECT_EQ(fegetexcept(), trapsBefore);  // no exception made to trap
#if defined(__i386__) || defined(__x86_64__)
    EXPECT_EQ(after.__control_word, before.__control_word);  // x87 precision too
#endif
#if defined(__x86_64__)
    EXPECT_EQ(after.__mxcsr & 0xFF80u, before.__mxcsr & 0xFF80u);  // masks and rounding
#endif
}

#if defined(__i386__) && FLT_EVAL_METHOD == 2
// Sets the x87 to round every result to a double's 53 bits, as a library
// does there to make its doubles IEEE's, for as long as it lives.
class DoublePrecisionX87 {
public:
    DoublePrecisionX87()
    {
        _FPU_GETCW(saved_);
        const fpu_control_t doublePrecision = (saved_ & ~_FPU_EXTENDED) | _FPU_DOUBLE;
        _FPU_SETCW(doublePrecision);
    }
    DoublePrecisionX87(const DoublePrecisionX87&) = delete;
    DoublePrecisionX87& operator=(const DoublePrecisionX87&) = delete;
    ~DoublePrecisionX87() { _FPU_SETCW(saved_); }

private:
    fpu_control_t saved_;
};
#endif

// On 32-bit x86 every double is computed on the x87, whose precision
// another library may have set to a double's; the fit keeps its extended
// rounding all the same. 4:3 pictures tell the two apart.
TEST(Fit, KeepsItsExtendedRoundingWhateverTheX87sPrecision)
{
#if defined(__i386__) && FLT_EVAL_METHOD == 2
    const DoublePrecisionX87 doublePrecision;
    EXPECT_EQ(fitSize(4000, 3000), (Size{490, 367}));
    EXPECT_EQ(fitSize(1000, 750), (Size{490, 367}));
    EXPECT_EQ(fitSize(300, 225), (Size{490, 367}));
    EXPECT_EQ(fitSize(800, 600), (Size{490, 368}));
#else
    GTEST_SKIP() << "doubles are not computed on the x87 here";
#endif
}

class ManifestFit : public testing::TestWithParam<test_images::Row> {};

TEST_P(ManifestFit, MatchesThePreviewColumn)
{
    const auto& row = GetParam();
    if (!test_images::available())
        GTEST_SKIP() << "test images not found at " << test_images::folder();
    const Size fitted = fitSize(std::stoi(row.width), std::stoi(row.height));
    EXPECT_EQ(std::to_string(fitted.width) + "x" + std::to_string(fitted.height), row.preview);
}

// The rows whose file has a frame header to take the size from.
std::vector<test_images::Row> sizedRowsOrPlaceholder()
{
    std::vector<test_images::Row> rows;
    for (auto& row : test_images::manifest())
        if (row.width != "-")
            rows.push_back(row);
    if (rows.empty())
        rows.push_back({"no_test_images", "-", "-", "-", "-", "-", "-", "-"});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(TestImages, ManifestFit, testing::ValuesIn(sizedRowsOrPlaceholder()),
                         [](const auto& info) { return test_images::testName(info.param.file); });

struct Stretch {
    int targetLength, sourceLength;
};

void PrintTo(const Stretch& s, std::ostream* os) { *os << s.sourceLength << " to " << s.targetLength; }

class NearestSource : public testing::TestWithParam<Stretch> {};

// Every target index lands inside the source, in order, and a stretch that
// shrinks or keeps the length never takes a source index twice.
TEST_P(NearestSource, CoversTheSourceInOrder)
{
    const auto [target, source] = GetParam();
    int previous = -1;
    for (int t = 0; t < target; ++t) {
        const int s = nearestSource(t, target, source);
        ASSERT_GE(s, 0);
        ASSERT_LT(s, source);
        ASSERT_GE(s, previous);
        if (target <= source) {
            ASSERT_GT(s, previous);
        }
        previous = s;
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, NearestSource, testing::Values(
    Stretch{490, 480}, Stretch{425, 100}, Stretch{425, 1}, Stretch{1, 5000}, Stretch{367, 367},
    Stretch{490, 65500}, Stretch{1, 1}));

TEST(NearestSource, KeepsAnEqualLengthUnchangedAndTakesCentres)
{
    for (int t = 0; t < 367; ++t)
        EXPECT_EQ(nearestSource(t, 367, 367), t);
    EXPECT_EQ(nearestSource(0, 1, 5000), 2500);
    EXPECT_EQ(nearestSource(0, 2, 10), 2);
    EXPECT_EQ(nearestSource(1, 2, 10), 7);
}

}  // namespace
