#include "core/jpeg_decoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <string>
#include <utility>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace quillmark {

JpegError::JpegError(int code)
    : std::runtime_error("Erreur JPEG #" + std::to_string(code))
    , code_(code)
{
}

namespace {

constexpr int noError = -1;
constexpr int paletteColours = 236;

// libjpeg is C: its fatal exit must not unwind through its frames, so it
// jumps back to the frame that called it, which releases the decompressor
// and only then reports the error.
struct ErrorExit {
    jpeg_error_mgr pub;
    std::jmp_buf escape;
};

struct Decompressor {
    jpeg_decompress_struct cinfo;
    ErrorExit err;
};

void jumpOut(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorExit*>(cinfo->err)->escape, 1);
}

// Damaged and truncated pictures are shown as the decoder fills them.
void ignoreMessage(j_common_ptr, int) {}
void ignoreOutput(j_common_ptr) {}

void installErrorExit(Decompressor& d)
{
    d.cinfo.err = jpeg_std_error(&d.err.pub);
    d.err.pub.error_exit = jumpOut;
    d.err.pub.emit_message = ignoreMessage;
    d.err.pub.output_message = ignoreOutput;
}

void openMemory(Decompressor& d, const std::string& bytes)
{
    jpeg_create_decompress(&d.cinfo);
    jpeg_mem_src(&d.cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d.cinfo, TRUE);
}

struct Header {
    int width = 0;
    int height = 0;
    int components = 0;
    bool grey = false;
    bool progressive = false;
};

// Returns noError or libjpeg's message code.
int readHeader(const std::string& bytes, Header& header)
{
    Decompressor d{};
    installErrorExit(d);
    if (setjmp(d.err.escape)) {
        const int code = d.err.pub.msg_code;
        jpeg_destroy_decompress(&d.cinfo);
        return code;
    }
    openMemory(d, bytes);
    header.width = static_cast<int>(d.cinfo.image_width);
    header.height = static_cast<int>(d.cinfo.image_height);
    header.components = d.cinfo.num_components;
    header.grey = d.cinfo.jpeg_color_space == JCS_GRAYSCALE;
    header.progressive = d.cinfo.progressive_mode != 0;
    jpeg_destroy_decompress(&d.cinfo);
    return noError;
}

enum class Output { Rgb, Indexed, Cmyk };

// Everything the decoding fills in is allocated before it starts, so no
// C++ allocation can fail (and throw) while the decompressor is open.
struct Stretch {
    Output output = Output::Rgb;
    std::vector<int> sourceColumn;  // per target column
    std::vector<int> sourceRow;     // per target row, ascending
};

std::uint32_t paletteEntry(const jpeg_decompress_struct& cinfo, int index)
{
    const auto value = [&](int component) -> std::uint32_t { return cinfo.colormap[component][index]; };
    if (cinfo.out_color_components == 1)
        return value(0) << 16 | value(0) << 8 | value(0);
    return value(0) << 16 | value(1) << 8 | value(2);
}

void configure(jpeg_decompress_struct& cinfo, const Stretch& stretch)
{
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1;
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.do_fancy_upsampling = TRUE;
    cinfo.do_block_smoothing = TRUE;
    switch (stretch.output) {
    case Output::Cmyk:
        cinfo.out_color_space = JCS_CMYK;
        break;
    case Output::Indexed:
        cinfo.out_color_space = cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = paletteColours;
        cinfo.dither_mode = JDITHER_FS;
        cinfo.two_pass_quantize = cinfo.out_color_space == JCS_RGB ? TRUE : FALSE;
        break;
    case Output::Rgb:
        cinfo.out_color_space = JCS_RGB;
        break;
    }
}

// Adobe writes CMYK inverted (0 is full ink); other writers do not.
std::uint8_t inkToLight(unsigned ink, unsigned black, bool inverted)
{
    if (!inverted) {
        ink = 255 - ink;
        black = 255 - black;
    }
    return static_cast<std::uint8_t>((ink * black + 127) / 255);
}

void stretchRow(const JSAMPLE* line, const Stretch& stretch, bool adobe, std::uint8_t* target)
{
    switch (stretch.output) {
    case Output::Indexed:
        for (int x : stretch.sourceColumn)
            *target++ = line[x];
        break;
    case Output::Rgb:
        for (int x : stretch.sourceColumn) {
            const JSAMPLE* pixel = line + 3 * static_cast<std::size_t>(x);
            *target++ = pixel[0];
            *target++ = pixel[1];
            *target++ = pixel[2];
        }
        break;
    case Output::Cmyk:
        for (int x : stretch.sourceColumn) {
            const JSAMPLE* pixel = line + 4 * static_cast<std::size_t>(x);
            *target++ = inkToLight(pixel[0], pixel[3], adobe);
            *target++ = inkToLight(pixel[1], pixel[3], adobe);
            *target++ = inkToLight(pixel[2], pixel[3], adobe);
        }
        break;
    }
}

// Reads every scanline and stretches into `bitmap` each one that some
// target row takes. Returns noError or libjpeg's message code.
int decodeStreaming(const std::string& bytes, const Stretch& stretch, PreviewBitmap& bitmap)
{
    Decompressor d{};
    installErrorExit(d);
    if (setjmp(d.err.escape)) {
        const int code = d.err.pub.msg_code;
        jpeg_destroy_decompress(&d.cinfo);
        return code;
    }
    openMemory(d, bytes);
    jpeg_decompress_struct& cinfo = d.cinfo;
    configure(cinfo, stretch);
    jpeg_start_decompress(&cinfo);

    if (cinfo.quantize_colors)
        for (int i = 0; i < cinfo.actual_number_of_colors; ++i)
            bitmap.palette.push_back(paletteEntry(cinfo, i));  // capacity reserved

    const JDIMENSION rowLength = cinfo.output_width * static_cast<JDIMENSION>(cinfo.output_components);
    JSAMPARRAY line = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, rowLength, 1);
    const bool adobe = cinfo.saw_Adobe_marker != 0;
    const std::size_t targetRows = stretch.sourceRow.size();
    std::size_t nextTarget = 0;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        if (jpeg_read_scanlines(&cinfo, line, 1) != 1)
            break;
        for (; nextTarget < targetRows && stretch.sourceRow[nextTarget] == y; ++nextTarget)
            stretchRow(line[0], stretch, adobe,
                       bitmap.pixels.data() + nextTarget * static_cast<std::size_t>(bitmap.stride()));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return noError;
}

std::vector<int> sourceIndexes(int targetLength, int sourceLength)
{
    std::vector<int> indexes(static_cast<std::size_t>(targetLength));
    for (int t = 0; t < targetLength; ++t)
        indexes[static_cast<std::size_t>(t)] = nearestSource(t, targetLength, sourceLength);
    return indexes;
}

}  // namespace

JpegDecoder::JpegDecoder(std::string bytes)
    : bytes_(std::move(bytes))
{
    if (bytes_.empty())
        return;
    Header header;
    const int code = readHeader(bytes_, header);
    if (code != noError)
        throw JpegError(code);
    width_ = header.width;
    height_ = header.height;
    components_ = header.components;
    grey_ = header.grey;
    progressive_ = header.progressive;
}

PreviewBitmap JpegDecoder::decodeFitted(Size target, int displayDepth) const
{
    if (components_ != 0 && components_ != 1 && components_ != 3 && components_ != 4)
        throw JpegError(JERR_CONVERSION_NOTIMPL);

    Stretch stretch;
    // libjpeg's two-pass quantiser takes three components only, so
    // four-component pictures stay 24-bit whatever the display.
    if (grey_ || (components_ == 3 && displayDepth <= 8))
        stretch.output = Output::Indexed;
    else if (components_ == 4)
        stretch.output = Output::Cmyk;

    // A target without area (a 10000 x 5 picture fits to 490 x 0) still
    // decodes, so that a broken picture reports its error, but keeps nothing.
    const bool empty = target.width <= 0 || target.height <= 0 || width_ <= 0 || height_ <= 0;
    PreviewBitmap bitmap;
    bitmap.bytesPerPixel = stretch.output == Output::Indexed ? 1 : 3;
    bitmap.size = {std::max(target.width, 0), std::max(target.height, 0)};
    if (!empty) {
        stretch.sourceColumn = sourceIndexes(target.width, width_);
        stretch.sourceRow = sourceIndexes(target.height, height_);
        bitmap.pixels.assign(static_cast<std::size_t>(bitmap.stride()) * static_cast<std::size_t>(target.height), 0xFF);
    }
    if (stretch.output == Output::Indexed)
        bitmap.palette.reserve(256);

    const int code = decodeStreaming(bytes_, stretch, bitmap);
    if (code != noError)
        throw JpegError(code);
    return bitmap;
}

}  // namespace quillmark
