/*
 * Tests a JPEG decoder that scales while it reads, mainly by holding its preview bitmap against a
 * plain reference that decodes the whole picture and stretches it afterwards. Pictures are
 * computed from formulas and compressed in memory, or read from a folder of test images. They then
 * take one path: constructing the decoder reads the header, the size it reports gives the target,
 * and decodeFitted yields the pixels, with a decoder of its own for each decoding. Failures are
 * compared by libjpeg error code. Decodings that could hang or fill the memory run in a child
 * process, so that the parent survives to report them.
 */
#include "core/jpeg_decoder.h"

#include "core/file_system.h"
#include "tests/core/test_images.h"
#include "tests/support/child_process.h"
#include "tests/support/jpeg_writer.h"
#include "tests/support/process_memory.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

using quillmark::JpegDecoder;
using quillmark::JpegError;
using quillmark::PreviewBitmap;
using quillmark::Size;
using quillmark::fitSize;
using quillmark::nearestSource;

namespace {

// ---- Pictures made on the spot with libjpeg's compressor

// Smooth gradients with fine texture and sharp edges, so that upsampling,
// dithering and the stretch all have something to get wrong.
Picture photoLike(int width, int height, int components)
{
    Picture p{width, height, components, {}};
    // The cast comes first so that the whole product is computed in size_t and not in int.
    p.samples.resize(static_cast<std::size_t>(width) * height * components);
    // The fixed seed gives equal pictures for equal arguments, so a test can build the same
    // picture twice and get the same bytes. The unsigned multiplication in the loop wraps by
    // definition, and the top four of its 32 bits supply noise from 0 to 15.
    unsigned seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c) {
                seed = seed * 1103515245u + 12345u;
                const double wave = 100 * std::sin((x * (c + 1) + y * (3 - c % 3)) * 0.05);
                const int edge = ((x / 7 + y / 5) % 3 == 0) ? 60 : 0;
                // The sum runs from 128 - 100 - 30 = -2 to 128 + 100 + 60 - 30 + 15 = 273. The
                // clamp below is needed at both ends: a bare cast would turn 273 into 17 and put
                // dark specks into the bright areas.
                const int v = 128 + static_cast<int>(wave) + edge - 30 + static_cast<int>(seed >> 28);
                // Samples are interleaved, row after row without padding. In a picture 97 wide
                // with 3 components, component 1 of pixel (2, 1) is at (97 + 2) * 3 + 1 = 298.
                p.samples[(static_cast<std::size_t>(y) * width + x) * components + c] =
                    static_cast<unsigned char>(std::clamp(v, 0, 255));
            }
    return p;
}

// One colour all over, so that compression leaves the centre almost exact and a test can name the
// colour it expects. The length of `pixel` sets the number of components: four values make a
// four-component picture.
Picture flat(int width, int height, std::vector<unsigned char> pixel)
{
    Picture p{width, height, static_cast<int>(pixel.size()), {}};
    for (int i = 0; i < width * height; ++i)
        p.samples.insert(p.samples.end(), pixel.begin(), pixel.end());
    return p;
}


// Takes the place of libjpeg's message hook, which would print warnings to stderr. Damaged
// pictures raise warnings and not errors, and decoding goes on past them, which the truncated test
// images rely on.
void quietly(j_common_ptr, int) {}

// ---- A straightforward reference: decode the whole picture with the
// preview's settings, then stretch the full bitmap.

struct FullBitmap {
    // `channels` counts samples per pixel as decoded: 1 for palette indices, 3 for RGB, 4 for
    // CMYK. `adobe` decides later how the four-channel samples are read, and `palette` stays empty
    // unless the colours were quantised.
    int width = 0, height = 0, channels = 0;
    bool adobe = false;
    std::vector<unsigned char> samples;
    std::vector<std::uint32_t> palette;
};

// Accepts only bytes that libjpeg can decode. The standard error handler is kept for fatal errors,
// and that one ends the process, so pictures expected to fail are tested through errorCode() and
// not through here.
FullBitmap decodeWhole(const std::string& bytes, int displayDepth)
{
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    // The error handler has to be in place before jpeg_create_decompress, which may already report
    // through it. The quiet hook is set after jpeg_std_error because that call fills in the whole
    // struct and would overwrite it.
    cinfo.err = jpeg_std_error(&err);
    err.emit_message = quietly;
    jpeg_create_decompress(&cinfo);
    // libjpeg keeps this pointer and does not copy the data, so `bytes` has to outlive the
    // decoding. When the data ends early, this source supplies an end marker, and a cut picture
    // still comes out at full size.
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    // These settings have to match the decoder's own. The comparison is exact to the byte, so
    // another DCT method, plain upsampling or no block smoothing would make almost any picture
    // differ.
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.do_fancy_upsampling = TRUE;
    cinfo.do_block_smoothing = TRUE;
    // Four components come first, because they are not reduced to a palette at any display depth.
    // libjpeg turns YCCK into CMYK but neither of them into RGB, so the last step to RGB is left
    // to light().
    if (cinfo.num_components == 4) {
        cinfo.out_color_space = JCS_CMYK;
    } else if (cinfo.jpeg_color_space == JCS_GRAYSCALE || displayDepth <= 8) {
        // Grey pictures are quantised at every depth, colour ones at 8 bits or fewer. At depth 24
        // a grey picture therefore has one byte per pixel and a palette, while a colour picture
        // has three bytes and none.
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = 236;
        cinfo.dither_mode = JDITHER_FS;
        // Grey takes the one-pass quantiser, whose palette is evenly spaced and known beforehand.
        // Colour takes the two-pass one, which goes through the whole picture to choose its
        // colours before it gives out the first row.
        cinfo.two_pass_quantize = cinfo.jpeg_color_space == JCS_GRAYSCALE ? FALSE : TRUE;
        if (cinfo.jpeg_color_space != JCS_GRAYSCALE)
            cinfo.out_color_space = JCS_RGB;
    } else {
        cinfo.out_color_space = JCS_RGB;
    }
    jpeg_start_decompress(&cinfo);
    FullBitmap full;
    // The output fields are filled in by jpeg_start_decompress, so they are read after it. With
    // quantising on, output_components is 1, whatever the colour space.
    full.width = static_cast<int>(cinfo.output_width);
    full.height = static_cast<int>(cinfo.output_height);
    full.channels = cinfo.output_components;
    full.adobe = cinfo.saw_Adobe_marker;
    // The colour map exists only when quantising, hence the test in the loop condition. It is
    // copied here because destroying cinfo frees it.
    for (int i = 0; cinfo.quantize_colors && i < cinfo.actual_number_of_colors; ++i) {
        // The map has one row per colour component. For RGB `last` is 2 and the three rows are 0,
        // 1 and 2; for grey it is 0, all three reads hit row 0, and grey 109 becomes 0x6D6D6D.
        const int last = cinfo.out_color_components - 1;
        full.palette.push_back(std::uint32_t{cinfo.colormap[0][i]} << 16 |
                               std::uint32_t{cinfo.colormap[last > 0 ? 1 : 0][i]} << 8 |
                               cinfo.colormap[last][i]);
    }
    const std::size_t stride = static_cast<std::size_t>(full.width) * full.channels;
    full.samples.resize(stride * full.height);
    // libjpeg advances output_scanline by the rows it returns, so the same counter ends the loop
    // and places the next row in the buffer.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = full.samples.data() + cinfo.output_scanline * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return full;
}

// Turns one ink and the black ink into one channel of light. Both are first brought to the Adobe
// sense, where 255 is no ink, then multiplied. Adding 127 rounds the division: inks of 128 and 128
// give (16384 + 127) / 255 = 64, and 255 with 255 gives 255. Red, green and blue come from the
// first three inks in that order.
unsigned char light(int ink, int black, bool adobe)
{
    const int c = adobe ? ink : 255 - ink;
    const int k = adobe ? black : 255 - black;
    return static_cast<unsigned char>((c * k + 127) / 255);
}

// Nearest-neighbour stretch: each target pixel copies one source pixel, with no averaging, which
// is also what keeps palette indices valid. It picks the source through the same nearestSource()
// that the program offers, so a comparison checks the row handling and the conversion, not the
// choice of pixel. A target without rows gives no pixels.
PreviewBitmap stretchWhole(const FullBitmap& full, Size target)
{
    PreviewBitmap out;
    out.size = target;
    // One channel stays one byte, a palette index. Three and four channels both end as three bytes
    // of RGB.
    out.bytesPerPixel = full.channels == 1 ? 1 : 3;
    out.palette = full.palette;
    for (int ty = 0; ty < target.height; ++ty)
        for (int tx = 0; tx < target.width; ++tx) {
            const int sx = nearestSource(tx, target.width, full.width);
            const int sy = nearestSource(ty, target.height, full.height);
            const unsigned char* p = &full.samples[(static_cast<std::size_t>(sy) * full.width + sx) * full.channels];
            if (full.channels == 4)
                for (int c = 0; c < 3; ++c)
                    out.pixels.push_back(light(p[c], p[3], full.adobe));
            else
                out.pixels.insert(out.pixels.end(), p, p + out.bytesPerPixel);
        }
    return out;
}

::testing::AssertionResult sameBitmap(const PreviewBitmap& actual, const PreviewBitmap& expected)
{
    // Size, format and palette are compared first, since a pixel difference means nothing when
    // they disagree and the position worked out below assumes that they match.
    if (actual.size != expected.size)
        return ::testing::AssertionFailure() << "size " << actual.size.width << "x" << actual.size.height
                                             << " instead of " << expected.size.width << "x" << expected.size.height;
    if (actual.bytesPerPixel != expected.bytesPerPixel)
        return ::testing::AssertionFailure() << actual.bytesPerPixel << " bytes per pixel";
    if (actual.palette != expected.palette)
        return ::testing::AssertionFailure() << "palette differs";
    // Running over the expected pixels makes a bitmap that is too short fail at its first absent
    // byte. The count check after the loop then has only surplus bytes left to catch.
    for (std::size_t i = 0; i < expected.pixels.size(); ++i)
        if (i >= actual.pixels.size() || actual.pixels[i] != expected.pixels[i]) {
            // Turns a byte index into a position: with 3 bytes per pixel and a width of 10, byte
            // 37 belongs to pixel 12, which is reported as (2, 1).
            const std::size_t pixel = i / expected.bytesPerPixel;
            return ::testing::AssertionFailure() << "first difference at pixel (" << pixel % expected.size.width
                                                 << ", " << pixel / expected.size.width << ")";
        }
    if (actual.pixels.size() != expected.pixels.size())
        return ::testing::AssertionFailure() << "pixel count " << actual.pixels.size();
    return ::testing::AssertionSuccess();
}

// Returns the code of the JpegError that the action throws, or nullopt when it throws nothing, so
// that comparing with a code also fails if no error came. Other exception types pass through and
// fail the test by themselves. The message is checked on the way, which ties the text to the code
// wherever this is used.
std::optional<int> errorCode(const std::function<void()>& action)
{
    try {
        action();
    } catch (const JpegError& e) {
        EXPECT_EQ(std::string(e.what()), "Erreur JPEG #" + std::to_string(e.code()));
        return e.code();
    }
    return std::nullopt;
}

// ---- Errors and their codes

TEST(JpegError, CarriesItsCodeInTheMessage)
{
    const JpegError e(53);
    EXPECT_EQ(e.code(), 53);
    EXPECT_STREQ(e.what(), "Erreur JPEG #53");
}

// Empty input is no error at construction: the picture is 0 x 0, fitting it divides by zero, and
// only decoding reports the JPEG error. The three steps fail in different ways, so all three are
// pinned down.
TEST(JpegDecoder, EmptyBytesAreAZeroSizedPicture)
{
    JpegDecoder decoder{std::string()};
    EXPECT_EQ(decoder.width(), 0);
    EXPECT_EQ(decoder.height(), 0);
    EXPECT_THROW(fitSize(decoder.width(), decoder.height()), quillmark::FloatDivideByZero);
    EXPECT_EQ(errorCode([&] { decoder.decodeFitted({490, 425}, 24); }), JERR_INPUT_EMPTY);
}

struct BrokenCase {
    const char* name;
    std::string bytes;
    int code;
};

// Googletest finds this by the argument's type and prints the short name in its messages in place
// of the raw picture bytes. The other case types below have one for the same reason.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenHeader : public testing::TestWithParam<BrokenCase> {};

// Constructing alone has to throw, so nothing is decoded here. A file that does not begin with the
// start marker is refused as no JPEG; one that begins well but ends before a frame header is
// refused as having no image.
TEST_P(BrokenHeader, IsRefusedWhenTheHeaderIsRead)
{
    EXPECT_EQ(errorCode([] { JpegDecoder{GetParam().bytes}; }), GetParam().code);
}

std::string small() { return compressJpeg(photoLike(16, 16, 3), {}); }

INSTANTIATE_TEST_SUITE_P(Bytes, BrokenHeader, testing::Values(
    BrokenCase{"png", std::string("\x89PNG\r\n\x1a\n", 8), JERR_NO_SOI},
    BrokenCase{"soiOnly", std::string("\xFF\xD8", 2), JERR_NO_IMAGE},
    BrokenCase{"oneByte", std::string("\xFF", 1), JERR_NO_SOI},
    BrokenCase{"cutInTheHeader", small().substr(0, 30), JERR_NO_IMAGE}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Every test image against the manifest

class ManifestDecode : public testing::TestWithParam<test_images::Row> {};

TEST_P(ManifestDecode, GivesTheExpectedSizeOrError)
{
    const auto& row = GetParam();
    if (!test_images::available())
        GTEST_SKIP() << "test images not found at " << test_images::folder();
    const std::string bytes = test_images::read(row.file);

    // An empty file is handled before the manifest's expected text is looked at, because it gives
    // a zero-sized picture and not an error from the constructor.
    if (bytes.empty()) {
        JpegDecoder decoder(bytes);
        EXPECT_EQ(decoder.width(), 0);
        EXPECT_EQ(decoder.height(), 0);
        EXPECT_THROW(fitSize(0, 0), quillmark::FloatDivideByZero);
        return;
    }
    // rfind with position 0 can match at the start only, so this is a starts-with test. The number
    // follows the six characters of the prefix: "error 53" gives 53.
    if (row.expected.rfind("error ", 0) == 0) {
        const int expected = std::stoi(row.expected.substr(6));
        // Construction and decoding are both inside the action, since the manifest does not say at
        // which of them a broken file fails.
        const auto code = errorCode([&] {
            JpegDecoder decoder(bytes);
            decoder.decodeFitted(fitSize(decoder.width(), decoder.height()), 24);
        });
        EXPECT_EQ(code, expected) << row.expected;
        std::printf("%s: JpegError %d\n", row.file.c_str(), code.value_or(-1));
        return;
    }

    JpegDecoder decoder(bytes);
    EXPECT_EQ(decoder.width(), std::stoi(row.width));
    EXPECT_EQ(decoder.height(), std::stoi(row.height));
    EXPECT_EQ(decoder.components(), std::stoi(row.components));
    EXPECT_EQ(decoder.isGrey(), row.colourSpace == "GRAYSCALE");
    EXPECT_EQ(decoder.isProgressive(), row.progressive == "yes");
    const Size fitted = fitSize(decoder.width(), decoder.height());
    EXPECT_EQ(std::to_string(fitted.width) + "x" + std::to_string(fitted.height), row.preview);

    const PreviewBitmap colour = decoder.decodeFitted(fitted, 24);
    EXPECT_EQ(colour.size, fitted);
    // At depth 24 only grey is indexed. At depth 8, checked below, three-component pictures become
    // indexed too, and those with four components keep their three bytes.
    EXPECT_EQ(colour.bytesPerPixel, decoder.isGrey() ? 1 : 3);
    EXPECT_EQ(colour.pixels.size(), static_cast<std::size_t>(colour.stride()) * fitted.height);
    const PreviewBitmap reduced = JpegDecoder(bytes).decodeFitted(fitted, 8);
    EXPECT_EQ(reduced.size, fitted);
    EXPECT_EQ(reduced.bytesPerPixel, decoder.components() == 4 ? 3 : 1);
}

// Without the images the manifest has no rows, and the suite would have no test left to report the
// skip. The one placeholder row keeps a test that runs as far as the check for the folder.
std::vector<test_images::Row> manifestOrPlaceholder()
{
    auto rows = test_images::manifest();
    if (rows.empty())
        rows.push_back({"no_test_images", "-", "-", "-", "-", "-", "-", "-"});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(TestImages, ManifestDecode, testing::ValuesIn(manifestOrPlaceholder()),
                         [](const auto& info) { return test_images::testName(info.param.file); });

// ---- The streaming stretch equals a stretch of the whole decoded picture

struct ExactCase {
    std::string name;
    std::string bytes;  // empty: read `name` from the test images
    Size target;        // 0 x 0: the fitted size
    int displayDepth;
};

void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.name; }

class StreamingStretch : public testing::TestWithParam<ExactCase> {};

// The decoder and the reference get the same bytes, target and depth, and have to agree in every
// byte. Truncated pictures belong here as well, because both fill up what the cut took away in the
// same way.
TEST_P(StreamingStretch, EqualsTheFullBitmapStretch)
{
    const auto& c = GetParam();
    std::string bytes = c.bytes;
    if (bytes.empty()) {
        if (!test_images::available())
            GTEST_SKIP() << "test images not found at " << test_images::folder();
        bytes = test_images::read(c.name);
    }
    JpegDecoder decoder(bytes);
    // An all-zero target stands for the fitted size, so a case cannot ask for a real target of 0 x
    // 0. Targets without rows have tests of their own further down.
    const Size target = c.target == Size{} ? fitSize(decoder.width(), decoder.height()) : c.target;
    EXPECT_TRUE(sameBitmap(decoder.decodeFitted(target, c.displayDepth),
                           stretchWhole(decodeWhole(bytes, c.displayDepth), target)));
}

std::string made(const Picture& p, Coding coding = {}) { return compressJpeg(p, coding); }

// The file cut just before its scan number `scan` (from 0), as a download
// of a progressive picture stops. Entropy-coded data never holds 0xFF 0xDA.
std::string cutBeforeScan(const std::string& bytes, int scan)
{
    std::size_t at = bytes.find("\xFF\xDA");
    for (int found = 0; found < scan && at != std::string::npos; ++found)
        at = bytes.find("\xFF\xDA", at + 2);
    return bytes.substr(0, at);
}

// 97 x 61 is a multiple of neither 8 nor 16, so the last blocks are partly outside the picture in
// both directions. The target 13 x 200 shrinks one direction and enlarges the other, so source
// columns are skipped while source rows are repeated.
INSTANTIATE_TEST_SUITE_P(Pictures, StreamingStretch, testing::Values(
    ExactCase{"baseline420", made(photoLike(97, 61, 3)), {}, 24},
    ExactCase{"baseline420Odd", made(photoLike(97, 61, 3)), {13, 200}, 24},
    ExactCase{"progressive444", made(photoLike(120, 90, 3), {.progressive = true, .fullChroma = true}), {}, 24},
    // Only the first scan arrived: the missing detail is smoothed in from
    // the neighbouring blocks.
    ExactCase{"progressiveCutBeforeItsAcScans", cutBeforeScan(made(photoLike(120, 90, 3), {.progressive = true}), 1),
              {120, 90}, 24},
    ExactCase{"grey", made(photoLike(50, 33, 1), {.input = JCS_GRAYSCALE}), {}, 24},
    ExactCase{"greyProgressive", made(photoLike(50, 33, 1), {.input = JCS_GRAYSCALE, .progressive = true}), {}, 8},
    ExactCase{"onePixelHigh", made(photoLike(300, 1, 3)), {}, 24},
    ExactCase{"onePixelHighReduced", made(photoLike(300, 1, 3)), {}, 8},
    ExactCase{"enlarged", made(photoLike(7, 5, 3)), {}, 24},
    ExactCase{"reduced", made(photoLike(97, 61, 3)), {}, 8},
    ExactCase{"reducedProgressive", made(photoLike(97, 61, 3), {.progressive = true}), {}, 4},
    ExactCase{"cmyk", made(photoLike(40, 30, 4), {.input = JCS_CMYK}), {}, 24},
    ExactCase{"cmykWithoutAdobe", made(photoLike(40, 30, 4), {.input = JCS_CMYK, .adobeMarker = false}), {}, 8},
    ExactCase{"ycck", made(photoLike(40, 30, 4), {.input = JCS_CMYK, .stored = JCS_YCCK}), {}, 24},
    ExactCase{"testorig.jpg", "", {}, 24},
    ExactCase{"testprog.jpg", "", {}, 24},
    ExactCase{"testprog.jpg", "", {}, 8},
    ExactCase{"testimggray.jpg", "", {}, 24},
    ExactCase{"testimgari.jpg", "", {}, 24},
    ExactCase{"gen-trunc-half_flower.jpg", "", {}, 24},
    ExactCase{"hopper_bad_exif.jpg", "", {}, 24},
    ExactCase{"truncated_jpeg.jpg", "", {}, 24},
    ExactCase{"gen-cmyk_pil_sample_cmyk.jpg", "", {}, 24},
    ExactCase{"gen-5000x10_flower.jpg", "", {}, 24},
    ExactCase{"xmp_test.jpg", "", {}, 8}),
    [](const auto& info) {
        // Test names within a suite have to be unique, and one picture is listed at two depths, so
        // the depth is part of the name.
        return test_images::testName(info.param.name) + "_" + std::to_string(info.param.displayDepth);
    });

// ---- Palettes

TEST(GreyPicture, Gets236EvenGreysAtAnyDisplayDepth)
{
    const std::string bytes = made(photoLike(64, 48, 1), {.input = JCS_GRAYSCALE});
    for (int depth : {4, 8, 16, 24, 32}) {
        const PreviewBitmap bitmap = JpegDecoder(bytes).decodeFitted({64, 48}, depth);
        ASSERT_EQ(bitmap.bytesPerPixel, 1);
        ASSERT_EQ(bitmap.palette.size(), 236u);
        for (std::size_t i = 0; i < 236; ++i) {
            // Spreads 0 to 255 over 236 entries, rounded to the nearest, as 117 is half of 235.
            // Index 100 gives (25500 + 117) / 235 = 109, where the exact value is about 108.5.
            // Multiplying by 0x010101 repeats the grey in all three bytes.
            const std::uint32_t grey = (static_cast<std::uint32_t>(i) * 255 + 117) / 235;
            ASSERT_EQ(bitmap.palette[i], grey * 0x010101u) << "index " << i;
        }
        EXPECT_EQ(bitmap.palette.front(), 0x000000u);
        EXPECT_EQ(bitmap.palette.back(), 0xFFFFFFu);
    }
}

// Mean absolute difference per channel, in steps of 0 to 255. Both bitmaps must have the same size
// and at least one pixel, as the sum is divided by their count. at() turns an index beyond the
// palette into an exception instead of a stray read.
double meanDistance(const PreviewBitmap& indexed, const PreviewBitmap& rgb)
{
    double sum = 0;
    for (std::size_t i = 0; i < indexed.pixels.size(); ++i) {
        const std::uint32_t colour = indexed.palette.at(indexed.pixels[i]);
        sum += std::abs(static_cast<int>(colour >> 16) - rgb.pixels[3 * i]) +
               std::abs(static_cast<int>(colour >> 8 & 0xFF) - rgb.pixels[3 * i + 1]) +
               std::abs(static_cast<int>(colour & 0xFF) - rgb.pixels[3 * i + 2]);
    }
    return sum / (3.0 * indexed.pixels.size());
}

// Depth 16 still gives full colour, so the change lies between 16 and 8. The palette size is
// checked as a range because the two-pass quantiser may settle on fewer colours than it is asked
// for.
TEST(ColourPicture, IsReducedTo236ColoursOnShallowDisplaysOnly)
{
    const std::string bytes = made(photoLike(200, 150, 3));
    const PreviewBitmap rgb = JpegDecoder(bytes).decodeFitted({200, 150}, 24);
    EXPECT_EQ(rgb.bytesPerPixel, 3);
    EXPECT_TRUE(rgb.palette.empty());
    EXPECT_EQ(JpegDecoder(bytes).decodeFitted({200, 150}, 16).bytesPerPixel, 3);

    const PreviewBitmap indexed = JpegDecoder(bytes).decodeFitted({200, 150}, 8);
    ASSERT_EQ(indexed.bytesPerPixel, 1);
    EXPECT_GT(indexed.palette.size(), 100u);
    EXPECT_LE(indexed.palette.size(), 236u);
    // Dithered, so each pixel is off by some steps, but the picture stays.
    EXPECT_LT(meanDistance(indexed, rgb), 16.0);
}

// ---- Four components

struct InkCase {
    const char* name;
    std::vector<unsigned char> stored;  // the bytes as the file holds them
    bool adobeMarker;
    J_COLOR_SPACE storedAs;
    std::uint32_t rgb;
};

void PrintTo(const InkCase& c, std::ostream* os) { *os << c.name; }

class FourComponents : public testing::TestWithParam<InkCase> {};

// The expected colours are written out by hand and do not come from light(), so this would catch a
// mistake that the reference and the decoder had in common.
TEST_P(FourComponents, AreShownInTheirColours)
{
    const auto& c = GetParam();
    // Quality 100 and a flat picture leave little more than rounding, which the tolerance of 3
    // absorbs.
    const std::string bytes = made(flat(16, 16, c.stored),
                                   {.input = JCS_CMYK, .stored = c.storedAs, .adobeMarker = c.adobeMarker, .quality = 100});
    const PreviewBitmap bitmap = JpegDecoder(bytes).decodeFitted({8, 8}, 24);
    ASSERT_EQ(bitmap.bytesPerPixel, 3);
    // Column 4 of row 4 in an 8 x 8 bitmap, at three bytes per pixel.
    const std::uint8_t* centre = bitmap.row(4) + 3 * 4;
    EXPECT_NEAR(centre[0], static_cast<int>(c.rgb >> 16), 3);
    EXPECT_NEAR(centre[1], static_cast<int>(c.rgb >> 8 & 0xFF), 3);
    EXPECT_NEAR(centre[2], static_cast<int>(c.rgb & 0xFF), 3);
}

INSTANTIATE_TEST_SUITE_P(Inks, FourComponents, testing::Values(
    // Adobe stores ink inverted: 255 is no ink.
    InkCase{"adobeRed", {255, 0, 0, 255}, true, JCS_CMYK, 0xFF0000},
    InkCase{"adobeWhite", {255, 255, 255, 255}, true, JCS_CMYK, 0xFFFFFF},
    InkCase{"adobeBlackInk", {255, 255, 255, 0}, true, JCS_CMYK, 0x000000},
    InkCase{"adobeYcckBlue", {0, 0, 255, 255}, true, JCS_YCCK, 0x0000FF},
    InkCase{"plainRed", {0, 255, 255, 0}, false, JCS_CMYK, 0xFF0000},
    InkCase{"plainWhite", {0, 0, 0, 0}, false, JCS_CMYK, 0xFFFFFF}),
    [](const auto& info) { return std::string(info.param.name); });

// Two components are accepted when the header is read, which reports them truthfully; the refusal
// comes from decoding, where there is no conversion to a colour for them.
TEST(OtherComponentCounts, AreRefusedWithTheJpegError)
{
    const std::string bytes = made(photoLike(16, 16, 2), {.input = JCS_UNKNOWN});
    JpegDecoder decoder(bytes);
    EXPECT_EQ(decoder.components(), 2);
    EXPECT_EQ(errorCode([&] { decoder.decodeFitted({16, 16}, 24); }), JERR_CONVERSION_NOTIMPL);
}

// ---- Sizes at the edges

TEST(ZeroHeightTarget, GivesAnEmptyBitmapWithoutError)
{
    JpegDecoder decoder(made(photoLike(10000, 5, 3)));
    const Size fitted = fitSize(decoder.width(), decoder.height());
    ASSERT_EQ(fitted, (Size{490, 0}));
    const PreviewBitmap bitmap = decoder.decodeFitted(fitted, 24);
    EXPECT_EQ(bitmap.size, fitted);
    EXPECT_TRUE(bitmap.pixels.empty());
}

// A target with no rows must not be a shortcut past libjpeg: the conversion still has to be set
// up, or a picture that cannot be shown would pass as an empty one.
TEST(ZeroHeightTarget, StillReportsAPictureThatCannotBeDecoded)
{
    JpegDecoder decoder(made(photoLike(16, 16, 2), {.input = JCS_UNKNOWN}));
    EXPECT_EQ(errorCode([&] { decoder.decodeFitted({490, 0}, 24); }), JERR_CONVERSION_NOTIMPL);
}

struct TruncatedCase {
    const char* name;
    int width, height, quality;
    std::size_t kept;  // bytes; 0: half the file
};

void PrintTo(const TruncatedCase& c, std::ostream* os) { *os << c.name; }

class TruncatedPicture : public testing::TestWithParam<TruncatedCase> {};

// Past the end the decoder is handed a made-up end marker; a file longer
// than one read of the decoder's buffer must get it whole as well, or the
// decoder looks for the end without end. The child turns that into a
// failure.
TEST_P(TruncatedPicture, DecodesWithTheDecodersFill)
{
    const auto& c = GetParam();
    const std::string whole = made(photoLike(c.width, c.height, 3), {.quality = c.quality});
    const std::size_t kept = c.kept == 0 ? whole.size() / 2 : c.kept;
    // If `kept` reached the end of the file, substr would return it uncut and the test would pass
    // without a truncation.
    ASSERT_LT(kept, whole.size());
    const std::string cut = whole.substr(0, kept);
    const Size target{c.width, c.height};
    // The exit status carries the result out of the child, 0 for the right size. What the pixels
    // past the cut look like is not checked here.
    const ChildOutcome outcome = runInChild(
        [&] { return JpegDecoder(cut).decodeFitted(target, 24).size == target ? 0 : 1; }, {.seconds = 20});
    ASSERT_TRUE(outcome.exited) << outcome.describe();
    EXPECT_EQ(outcome.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Cuts, TruncatedPicture, testing::Values(
    TruncatedCase{"withinOneRead", 200, 200, 90, 0},
    TruncatedCase{"afterMoreThanOneRead", 240, 240, 100, (64 + 8) * 1024}),
    [](const auto& info) { return std::string(info.param.name); });

// Patches the frame header of a small picture so that it claims to be
// `width` x `height`; the scan data then runs out at once.
std::string claimingSize(int width, int height, bool progressive = false)
{
    // 16 x 16 pixels keep the real data tiny, whatever size is claimed afterwards. The marker
    // differs by coding, 0xFFC2 for progressive and 0xFFC0 for baseline, so it has to follow the
    // flag.
    std::string bytes = progressive ? compressJpeg(photoLike(16, 16, 3), {.progressive = true}) : small();
    const auto sof = bytes.find(progressive ? "\xFF\xC2" : "\xFF\xC0");
    // Behind the two marker bytes come two of length and one of precision, so the height starts at
    // offset 5 and the width at 7, high byte first. A height of 1500 is stored as 05 DC and a
    // width of 65500 as FF DC, and 65535 is the most two bytes hold.
    bytes[sof + 5] = static_cast<char>(height >> 8);
    bytes[sof + 6] = static_cast<char>(height & 0xFF);
    bytes[sof + 7] = static_cast<char>(width >> 8);
    bytes[sof + 8] = static_cast<char>(width & 0xFF);
    return bytes;
}

// A fresh process starts with its peak resident size at its current size,
// so the child's peak growth is the decoding's alone. The widest picture
// there can be, so that its rows are the longest; tall enough that the
// whole of it is fifty times what a decoder that works row by row holds
// (a few MB), and no taller, as each row costs time under an emulator.
TEST(HugeHeader, DoesNotMakeTheDecoderHoldTheWholePicture)
{
    const int width = 65500, height = 1500;
    const std::string bytes = claimingSize(width, height);
    const long fullBitmapKb = 3L * width * height / 1024;  // about 280 MB
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Measured after `bytes` exists and before the decoder does, so that the file's own bytes
        // are not counted as growth.
        const long before = residentKilobytes();
        // Stays -1 if the decoding throws or gives the wrong size, which the parent tells from a
        // real figure by its sign. 1500 rows at a width of 490 fit in 1500 * 490 / 65500 = 11.2,
        // hence the 490 x 11 expected below.
        long growth = -1;
        try {
            JpegDecoder decoder(bytes);
            const PreviewBitmap bitmap = decoder.decodeFitted(fitSize(decoder.width(), decoder.height()), 24);
            if (bitmap.size == Size{490, 11})
                growth = peakResidentKilobytes() - before;
        } catch (...) {
        }
        const ssize_t written = write(channel[1], &growth, sizeof growth);
        // The child is a copy of the test program, so it must not return into googletest. _exit
        // also skips the exit handlers and the flushing of output buffers inherited from the
        // parent.
        _exit(written == sizeof growth ? 0 : 1);
    }
    // The parent's copy of the write end is closed before reading. While it stayed open, a child
    // that died without writing would leave the read waiting and not at an end of file.
    close(channel[1]);
    long growth = -2;
    ASSERT_EQ(read(channel[0], &growth, sizeof growth), static_cast<ssize_t>(sizeof growth));
    close(channel[0]);
    int status = 0;
    // Reaps the child, so that it does not remain as a zombie for the rest of the run.
    waitpid(child, &status, 0);
    ASSERT_GE(growth, 0) << "the decoding failed in the child";
    std::printf("peak growth %ld kB for a picture whose full bitmap is %ld kB\n", growth, fullBitmapKb);
    // An eighth of the full bitmap is about 36,000 kB: well above what row-by-row decoding needs
    // and far below what holding the picture would take.
    EXPECT_LT(growth, fullBitmapKb / 8);
}

// ---- Reading the file as a stream

// Hands a file's bytes out a few at a time, as a slow disk might, and
// counts them; from `failAt` on, reading fails as a disk error would.
class TrickleReader : public quillmark::FileReader {
public:
    // `delivered` is both the read position and the caller's count, so it has to be 0 at the start
    // and outlive the reader. Because it belongs to the caller, it can still be read after the
    // decoder has destroyed the reader.
    TrickleReader(std::string bytes, std::size_t* delivered,
                  std::size_t failAt = std::numeric_limits<std::size_t>::max())
        : bytes_(std::move(bytes)), delivered_(delivered), failAt_(failAt)
    {
    }
    std::size_t read(void* buffer, std::size_t size) override
    {
        if (*delivered_ >= failAt_)
            throw quillmark::FileOpenError("/p/photo.jpg");
        // Takes the smallest of what is asked for, 997, what is left and the distance to the
        // failure. A file of 2000 bytes comes as 997, 997, 6 and then 0, which means its end. The
        // read before a failure stops exactly at `failAt`, and the next one throws; the check
        // above keeps that subtraction from going below zero.
        const std::size_t n = std::min({size, std::size_t{997}, bytes_.size() - *delivered_, failAt_ - *delivered_});
        std::memcpy(buffer, bytes_.data() + *delivered_, n);
        *delivered_ += n;
        return n;
    }

private:
    std::string bytes_;
    std::size_t* delivered_;
    std::size_t failAt_;
};

// A file without end that is not a JPEG, as a video or a device would be.
class EndlessReader : public quillmark::FileReader {
public:
    explicit EndlessReader(std::size_t* delivered) : delivered_(delivered) {}
    std::size_t read(void* buffer, std::size_t size) override
    {
        // Stops a decoder that would search on for a start marker. The exception is no JpegError,
        // so errorCode() lets it through and the test fails instead of running on.
        if (*delivered_ > (std::size_t{64} << 20))
            throw std::runtime_error("read far beyond what the decoder needs");
        std::memset(buffer, 'v', size);
        *delivered_ += size;
        return size;
    }

private:
    std::size_t* delivered_;
};

// The reader cannot go back, so a full count shows that the header and the scan data were taken in
// one pass up to the last byte. Progressive pictures are included because they have to be read
// completely before the first row comes out.
TEST(StreamedFile, DecodesAsTheSameBytesInMemoryReadingEachOnce)
{
    for (const bool progressive : {false, true}) {
        const std::string bytes = made(photoLike(300, 200, 3), {.progressive = progressive});
        std::size_t delivered = 0;
        JpegDecoder streamed(std::make_unique<TrickleReader>(bytes, &delivered));
        EXPECT_EQ(streamed.width(), 300);
        EXPECT_EQ(streamed.isProgressive(), progressive);
        const PreviewBitmap fromFile = streamed.decodeFitted({245, 163}, 24);
        EXPECT_TRUE(sameBitmap(fromFile, JpegDecoder(bytes).decodeFitted({245, 163}, 24)));
        EXPECT_EQ(delivered, bytes.size());
    }
}

TEST(StreamedFile, ThatIsNotAJpegIsRefusedAfterItsFirstBytes)
{
    std::size_t delivered = 0;
    EXPECT_EQ(errorCode([&] { JpegDecoder{std::make_unique<EndlessReader>(&delivered)}; }), JERR_NO_SOI);
    // 64 KiB is the most that may be read before the refusal, far below the 64 MiB at which the
    // reader itself gives up.
    EXPECT_LE(delivered, std::size_t{64} << 10);
}

// Past 2 GiB and past 4 GiB: on a 32-bit machine too, such a file is
// opened and read as any other, and refused by what it holds. The file is
// sparse, so it costs no disk.
TEST(StreamedFile, LargerThanAnyThirtyTwoBitSizeIsOpenedAndRefusedAsNotAJpeg)
{
    TempDir dir;
    const std::string path = dir.write("video.jpg", "not a picture");
    // truncate extends the file with a hole that reads as zeros. The size is 4 GiB plus 1 byte,
    // which cut down to 32 bits would look like a file of 1 byte.
    ASSERT_EQ(::truncate(path.c_str(), (off_t{4} << 30) + 1), 0) << std::strerror(errno);
    quillmark::PosixFileSystem fs;
    std::unique_ptr<quillmark::FileReader> file = fs.openFile(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(errorCode([&] { JpegDecoder{std::move(file)}; }), JERR_NO_SOI);
}

// The same outcome as for an empty string in memory: the end at the first read is a picture of 0 x
// 0 and not an error of the constructor.
TEST(StreamedFile, ThatIsEmptyIsAZeroSizedPicture)
{
    std::size_t delivered = 0;
    JpegDecoder decoder(std::make_unique<TrickleReader>(std::string(), &delivered));
    EXPECT_EQ(decoder.width(), 0);
    EXPECT_EQ(decoder.height(), 0);
    EXPECT_THROW(fitSize(decoder.width(), decoder.height()), quillmark::FloatDivideByZero);
}

struct ReadErrorCase {
    const char* name;
    bool progressive;
    double failAt;  // the part of the file read before the disk fails
    bool inHeader;
};

void PrintTo(const ReadErrorCase& c, std::ostream* os) { *os << c.name; }

class ReadError : public testing::TestWithParam<ReadErrorCase> {};

// The error crosses libjpeg's frames as a jump, and is thrown again as the
// file's own error once they are left.
TEST_P(ReadError, IsTheOpenErrorAtEitherStage)
{
    const auto& c = GetParam();
    const std::string bytes = made(photoLike(300, 200, 3), {.progressive = c.progressive});
    std::size_t delivered = 0;
    const auto failAt = static_cast<std::size_t>(c.failAt * static_cast<double>(bytes.size()));
    // A small fraction of a small file could round down to 0, and the reader would then fail
    // before the first byte and not inside the header.
    ASSERT_GT(failAt, 0u);
    const auto decode = [&] {
        JpegDecoder decoder(std::make_unique<TrickleReader>(bytes, &delivered, failAt));
        // Reaching this point means that the constructor has returned, which it must not do when
        // the failure lies in the header.
        if (c.inHeader)
            ADD_FAILURE() << "the header was read without its end";
        decoder.decodeFitted({300, 200}, 24);
    };
    // Caught by its own type, because errorCode() handles JPEG errors only. A JpegError here would
    // mean that the reading error had been turned into a decoding error, and it would fail the
    // test.
    try {
        decode();
        ADD_FAILURE() << "no error";
    } catch (const quillmark::FileOpenError& e) {
        EXPECT_STREQ(e.what(), "Impossible d'ouvrir le fichier /p/photo.jpg");
    }
    // The failure has to end the reading at once: nothing before it is skipped, and the decoder
    // does not carry on with made-up data.
    EXPECT_EQ(delivered, failAt);
}

INSTANTIATE_TEST_SUITE_P(Places, ReadError, testing::Values(
    ReadErrorCase{"inTheHeader", false, 0.003, true},
    ReadErrorCase{"inTheScanData", false, 0.5, false},
    ReadErrorCase{"inALaterProgressiveScan", true, 0.8, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Memory: a header's claim alone decides nothing

TEST(MemoryLimit, IsAQuarterOfTheMachineAndAtMostOneGibibyte)
{
    const auto physical = static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
    EXPECT_EQ(quillmark::decoderMemoryLimit(), std::min(physical / 4, std::uint64_t{1} << 30));
}

struct MachineCase {
    const char* name;
    std::uint64_t physicalMiB;
    std::size_t limitMiB;
};

void PrintTo(const MachineCase& c, std::ostream* os) { *os << c.name; }

class MemoryLimitOnAMachine : public testing::TestWithParam<MachineCase> {};

// A quarter applies up to 4096 MiB, where it reaches 1024, so 3072 gives 768 and 6144 is held at
// 1024. An unknown size of 0 takes the cap, as a quarter of 0 would leave no memory for decoding.
TEST_P(MemoryLimitOnAMachine, FollowsItsMemory)
{
    // 64 bits are needed for the product: 16384 MiB is 2 to the power of 34 bytes.
    const std::uint64_t MiB = std::uint64_t{1} << 20;
    EXPECT_EQ(quillmark::decoderMemoryLimitFor(GetParam().physicalMiB * MiB), GetParam().limitMiB * MiB);
}

INSTANTIATE_TEST_SUITE_P(Machines, MemoryLimitOnAMachine, testing::Values(
    MachineCase{"oneGibibyte", 1024, 256},
    MachineCase{"twoGibibytes", 2048, 512},
    MachineCase{"threeGibibytes", 3072, 768},
    MachineCase{"fourGibibytes", 4096, 1024},
    MachineCase{"sixGibibytes", 6144, 1024},
    MachineCase{"sixteenGibibytes", 16384, 1024},
    MachineCase{"unknown", 0, 1024}),
    [](const auto& info) { return std::string(info.param.name); });

struct LyingCase {
    const char* name;
    int width, height;
    bool progressive;
    int displayDepth;
};

void PrintTo(const LyingCase& c, std::ostream* os) { *os << c.name; }

class LyingHeader : public testing::TestWithParam<LyingCase> {};

// Each of these would have libjpeg allocate gigabytes for its whole-picture
// buffers. The child's address space is capped, so that a regression fails
// here instead of exhausting the machine.
TEST_P(LyingHeader, EndsWithTheJpegErrorBeforeItAllocates)
{
    if (!addressSpaceLimitsWork())
        GTEST_SKIP() << "no address-space limit under AddressSanitizer";
    const auto& c = GetParam();
    const std::string bytes = claimingSize(c.width, c.height, c.progressive);
    // The values start at 1, so that an exit status of 0 cannot be mistaken for one of these
    // results.
    enum { refused = 1, decoded = 2, otherCode = 3 };
    const ChildOutcome outcome = runInChild(
        [&] {
            // All returns are of type int, because a lambda without a stated return type needs
            // them to agree. Other exceptions are not caught here and do not count as a refusal.
            try {
                JpegDecoder decoder(bytes);
                decoder.decodeFitted(fitSize(decoder.width(), decoder.height()), c.displayDepth);
                return int(decoded);
            } catch (const JpegError& e) {
                return e.code() == JERR_NO_BACKING_STORE ? int(refused) : int(otherCode);
            }
        },
        {.seconds = 60, .addressSpaceBytes = std::size_t{256} << 20});
    ASSERT_TRUE(outcome.exited) << outcome.describe();
    EXPECT_EQ(outcome.status, refused);
}

// Each claim needs more than the highest limit of 1 GiB. At 24000 square, luma alone has 3000 x
// 3000 blocks of 128 bytes, 1,152,000,000 in all. The two-pass quantiser keeps three bytes per
// pixel, so 65500 x 6000 needs 1,179,000,000. Depth 8 is what brings that quantiser in.
INSTANTIATE_TEST_SUITE_P(Claims, LyingHeader, testing::Values(
    LyingCase{"progressive65500Square", 65500, 65500, true, 24},
    LyingCase{"progressive24000Square", 24000, 24000, true, 24},
    LyingCase{"twoPassQuantiser65500Square", 65500, 65500, false, 8},
    LyingCase{"twoPassQuantiser65500By6000", 65500, 6000, false, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The whole-picture buffers of a picture of several scans, counted
// as a 64-bit machine's libjpeg counts them

struct Sampling {
    // Horizontal and vertical sampling factors. A component's share of the picture is its factor
    // divided by the largest factor among the components.
    int h, v;
};

// A frame header and the start of the first scan, with no tables and no
// data: all that libjpeg reads before it sizes its buffers. The first
// `inFirstScan` components are in that scan.
std::string headersOnly(bool progressive, int width, int height, const std::vector<Sampling>& components,
                        int inFirstScan)
{
    // The last 0xFF already belongs to the frame marker, whose second byte is added below
    // according to the coding.
    std::string b = "\xFF\xD8\xFF";
    // JPEG stores 16-bit numbers high byte first, whatever the machine's own order.
    const auto put16 = [&](int value) {
        b += static_cast<char>(value >> 8);
        b += static_cast<char>(value & 0xFF);
    };
    b += progressive ? '\xC2' : '\xC0';
    // The length counts itself: 2 bytes for it, 1 for precision, 4 for the size and 1 for the
    // count, then 3 per component. Three components give 17.
    put16(8 + 3 * static_cast<int>(components.size()));
    b += '\x08';
    put16(height);
    put16(width);
    b += static_cast<char>(components.size());
    for (std::size_t i = 0; i < components.size(); ++i) {
        b += static_cast<char>(i + 1);
        // Both factors share a byte, the horizontal one in the upper half: 2 x 1 becomes 0x21.
        b += static_cast<char>(components[i].h << 4 | components[i].v);
        // Added as a char on purpose: appending the string "\0" would add nothing, since it ends
        // at its first zero.
        b += '\0';  // quantisation table
    }
    b += "\xFF\xDA";
    // Again counting itself: 2 bytes of length, 1 of count, 2 per component and 3 for the fields
    // at the end, which makes 12 for three components.
    put16(6 + 2 * inFirstScan);
    b += static_cast<char>(inFirstScan);
    for (int i = 0; i < inFirstScan; ++i) {
        // The numbers have to match those given in the frame header, as they are how the scan
        // refers to its components.
        b += static_cast<char>(i + 1);
        b += '\0';  // Huffman tables
    }
    b += '\0';                                       // first coefficient
    // A progressive scan that starts at coefficient 0 must also end there, and it may then hold
    // several components. A sequential scan covers all 64, from 0 to 63.
    b += progressive ? '\0' : static_cast<char>(63);  // last coefficient
    b += '\0';                                       // successive approximation
    return b;
}

// libjpeg with a header read, as the decoder has it before it decodes.
struct HeaderRead {
    // Has to live as long as cinfo, which reads from this string through a pointer.
    std::string bytes;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};

    explicit HeaderRead(std::string headers) : bytes(std::move(headers))
    {
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        // Returns once the first scan header is read and before anything is allocated for the
        // whole picture. A header that libjpeg refuses would end the process, as the standard
        // error handler is in use.
        jpeg_read_header(&cinfo, TRUE);
    }
    // A copy's cinfo would still point to the `err` and the `bytes` of the first object, and both
    // destructors would release the same libjpeg memory.
    HeaderRead(const HeaderRead&) = delete;
    HeaderRead& operator=(const HeaderRead&) = delete;
    ~HeaderRead() { jpeg_destroy_decompress(&cinfo); }

    bool exceeds(std::uint64_t limit) { return quillmark::detail::wholePictureExceedsTheLimit(cinfo, limit); }
};

struct BufferCase {
    const char* name;
    bool progressive;
    int width, height;
    std::vector<Sampling> components;
    int inFirstScan;
    std::uint64_t bytes;  // 128 per block of 8 x 8 coefficients
};

void PrintTo(const BufferCase& c, std::ostream* os) { *os << c.name; }

class WholePictureBuffers : public testing::TestWithParam<BufferCase> {};

// Testing both sides of the exact size makes a count that is off by a single block fail. With luma
// sampled 2 x 2, a picture 24 x 40 has luma blocks 3 x 5 held as 4 x 6 = 24, and 2 x 3 = 6 for
// each chroma component: 36 blocks, 4608 bytes. A sequential picture counts too when its first
// scan holds only some of its components.
TEST_P(WholePictureBuffers, ExceedALimitOneByteBelowTheirSizeOnly)
{
    const auto& c = GetParam();
    HeaderRead header(headersOnly(c.progressive, c.width, c.height, c.components, c.inFirstScan));
    EXPECT_TRUE(header.exceeds(c.bytes - 1));
    EXPECT_FALSE(header.exceeds(c.bytes));
}

// Each component's blocks are rounded up to whole units of its own
// sampling factors: a picture 24 x 40 with luma sampled 2 x 1 has luma
// blocks 3 x 5, held as 4 x 5, and chroma blocks 2 x 5.
INSTANTIATE_TEST_SUITE_P(Pictures, WholePictureBuffers, testing::Values(
    BufferCase{"oneBlock", true, 8, 8, {{1, 1}}, 1, 128},
    BufferCase{"lumaSampledTwoByOne", true, 24, 40, {{2, 1}, {1, 1}, {1, 1}}, 3, (20 + 10 + 10) * 128},
    BufferCase{"lumaSampledTwoByTwo", true, 24, 40, {{2, 2}, {1, 1}, {1, 1}}, 3, (24 + 6 + 6) * 128},
    BufferCase{"sequentialScanByScan", false, 16, 16, {{1, 1}, {1, 1}, {1, 1}}, 1, (4 + 4 + 4) * 128},
    // 8188 x 8188 blocks three times: about 24 GiB, past what 32 bits count.
    BufferCase{"largestPicture", true, 65500, 65500, {{1, 1}, {1, 1}, {1, 1}}, 3,
               std::uint64_t{3} * 8188 * 8188 * 128}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture of one scan is decoded row by row, whatever its size.
TEST(WholePictureBuffers, AreNoneForAPictureOfOneScan)
{
    HeaderRead header(headersOnly(false, 65500, 65500, {{2, 2}, {1, 1}, {1, 1}}, 3));
    // Even a limit of 0 is not exceeded, so the need is counted as nothing and not merely as
    // little. All three components are in the one scan, which is what makes it row by row.
    EXPECT_FALSE(header.exceeds(0));
}

// 200 megapixels, progressive: about 600 MB of coefficients, the most a
// camera photo needs today. It must still decode under the limit.
TEST(MemoryLimit, LetsA200MegapixelProgressivePhotoDecode)
{
    const int width = 16384, height = 12288;
    // With chroma halved in both directions the coefficients take 16384 * 12288 * 1.5 * 2 bytes,
    // which is 576 MiB. A limit under 700 MiB is too close to that for the test to mean anything.
    if (quillmark::decoderMemoryLimit() < (std::size_t{700} << 20))
        GTEST_SKIP() << "this machine's limit is below what such a photo needs";
    // The rows are computed one at a time, so the test does not need to hold about 600 MB of RGB
    // itself. `width` needs no capture, as it is a constant known at compile time.
    const std::string bytes = compressJpegRows(
        width, height, 3,
        [](int y, unsigned char* row) {
            for (int x = 0; x < width; ++x) {
                row[3 * x] = static_cast<unsigned char>(x / 64 + y / 48);
                row[3 * x + 1] = static_cast<unsigned char>((x ^ y) & 0x3F);
                // 12288 rows divided by 48 give 0 to 255, so blue climbs once from top to bottom
                // without wrapping and tells which part of the picture a row came from.
                row[3 * x + 2] = static_cast<unsigned char>(y / 48);
            }
        },
        {.progressive = true, .adobeMarker = false});
    // The address space has to hold the decoder's full limit and the program around it, hence the
    // extra 256 MiB. Where such limits do not work, 0 is passed.
    const std::size_t headroom = addressSpaceLimitsWork() ? quillmark::decoderMemoryLimit() + (std::size_t{256} << 20) : 0;
    const ChildOutcome outcome = runInChild(
        [&] {
            JpegDecoder decoder(bytes);
            const Size fitted = fitSize(decoder.width(), decoder.height());
            const PreviewBitmap bitmap = decoder.decodeFitted(fitted, 24);
            // Blue follows the row, so a wrong row or an unfilled one shows.
            const int sourceRow = nearestSource(200, fitted.height, height);
            // Column 245 of row 200, third byte of the pixel. Row 200 is a little past the middle
            // of the preview, so blue should be near 139. A difference of up to 6 is left for
            // compression loss, and that still places the row within about 300 source rows.
            const int blue = bitmap.row(200)[3 * 245 + 2];
            return bitmap.size == fitted && std::abs(blue - (sourceRow / 48) % 256) <= 6 ? 0 : 1;
        },
        // Only a hang's bound: under an emulator, beside other tests, the
        // decode alone takes minutes.
        {.seconds = 600, .addressSpaceBytes = headroom});
    ASSERT_TRUE(outcome.exited) << outcome.describe();
    EXPECT_EQ(outcome.status, 0);
}

}  // namespace
