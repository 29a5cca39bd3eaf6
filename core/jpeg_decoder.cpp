#include "core/jpeg_decoder.h"

#include "core/file_system.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <string>
#include <unistd.h>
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
// jumps back to the frame that called into libjpeg, which returns the
// error's code; the caller reports it once libjpeg's frames are left.
struct ErrorExit {
    jpeg_error_mgr pub;
    std::jmp_buf escape;
};

void jumpOut(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorExit*>(cinfo->err)->escape, 1);
}

// Damaged and truncated pictures are shown as the decoder fills them.
void ignoreMessage(j_common_ptr, int) {}
void ignoreOutput(j_common_ptr) {}

// libjpeg pulls the file through this, one buffer at a time.
constexpr std::size_t sourceBufferSize = 64 * 1024;

struct FileSource {
    jpeg_source_mgr pub;
    std::unique_ptr<FileReader> file;
    // A read error caught inside libjpeg, thrown again once it is left.
    std::exception_ptr readError;
    JOCTET buffer[sourceBufferSize];
};

FileSource& sourceOf(j_decompress_ptr cinfo) { return *reinterpret_cast<FileSource*>(cinfo->src); }

// Never lets an exception into libjpeg's frames.
std::size_t readWithoutThrowing(FileSource& source) noexcept
{
    try {
        return source.file->read(source.buffer, sizeof source.buffer);
    } catch (...) {
        source.readError = std::current_exception();
        return 0;
    }
}

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillFromFile(j_decompress_ptr cinfo)
{
    FileSource& source = sourceOf(cinfo);
    std::size_t got = readWithoutThrowing(source);
    if (source.readError)
        ERREXIT(cinfo, JERR_FILE_READ);
    if (got == 0) {
        // As libjpeg's own sources do: a truncated file ends in a fake end
        // marker, and the decoder fills what is missing.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source.buffer[0] = 0xFF;
        source.buffer[1] = JPEG_EOI;
        got = 2;
    }
    source.pub.next_input_byte = source.buffer;
    source.pub.bytes_in_buffer = got;
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count)
{
    FileSource& source = sourceOf(cinfo);
    if (count <= 0)
        return;
    auto remaining = static_cast<std::size_t>(count);
    while (remaining > source.pub.bytes_in_buffer) {
        remaining -= source.pub.bytes_in_buffer;
        fillFromFile(cinfo);
    }
    source.pub.next_input_byte += remaining;
    source.pub.bytes_in_buffer -= remaining;
}

void installSource(jpeg_decompress_struct& cinfo, FileSource& source)
{
    source.pub.init_source = initSource;
    source.pub.fill_input_buffer = fillFromFile;
    source.pub.skip_input_data = skipInput;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = termSource;
    cinfo.src = &source.pub;
}

}  // namespace

std::size_t decoderMemoryLimitFor(std::uint64_t physicalBytes)
{
    constexpr std::uint64_t ceiling = std::uint64_t{1} << 30;
    if (physicalBytes == 0)
        return ceiling;
    return static_cast<std::size_t>(std::min(ceiling, physicalBytes / 4));
}

std::size_t decoderMemoryLimit()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return decoderMemoryLimitFor(0);
    return decoderMemoryLimitFor(static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize));
}

namespace detail {

struct Decompressor {
    jpeg_decompress_struct cinfo;
    ErrorExit err;
    FileSource source;
    bool created = false;

    Decompressor() = default;
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
    ~Decompressor()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }

    void rethrowReadError() const
    {
        if (source.readError)
            std::rethrow_exception(source.readError);
    }
};

}  // namespace detail

namespace {

using detail::Decompressor;

void installErrorExit(Decompressor& d)
{
    d.cinfo.err = jpeg_std_error(&d.err.pub);
    d.err.pub.error_exit = jumpOut;
    d.err.pub.emit_message = ignoreMessage;
    d.err.pub.output_message = ignoreOutput;
}

// The source's buffer already holds the file's first bytes. Returns
// noError or libjpeg's message code; the destructor releases libjpeg.
int readHeader(Decompressor& d)
{
    installErrorExit(d);
    if (setjmp(d.err.escape))
        return d.err.pub.msg_code;
    d.created = true;
    jpeg_create_decompress(&d.cinfo);
    d.cinfo.mem->max_memory_to_use = static_cast<long>(decoderMemoryLimit());
    installSource(d.cinfo, d.source);
    jpeg_read_header(&d.cinfo, TRUE);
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

std::uint64_t roundedUp(JDIMENSION value, int multiple)
{
    const auto m = static_cast<std::uint64_t>(multiple);
    return (value + m - 1) / m * m;
}

// A picture of several scans is held whole, as coefficients, while it
// decodes; past the memory limit libjpeg wants a backing store, which it
// has none of. It sizes that buffer in a long, which a 32-bit machine's
// overflows first, and then answers "out of memory" instead: the 64-bit
// machines' answer is given here, counted in 64 bits. A 64-bit machine
// never calls it.
[[maybe_unused]] bool wholePictureExceedsTheLimit(jpeg_decompress_struct& cinfo)
{
    if (!jpeg_has_multiple_scans(&cinfo))
        return false;
    std::uint64_t bytes = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& component = cinfo.comp_info[c];
        bytes += roundedUp(component.width_in_blocks, component.h_samp_factor) *
                 roundedUp(component.height_in_blocks, component.v_samp_factor) * sizeof(JBLOCK);
    }
    return bytes > decoderMemoryLimit();
}

// Reads every scanline and stretches into `bitmap` each one that some
// target row takes. Returns noError or libjpeg's message code.
int decodeStreaming(Decompressor& d, const Stretch& stretch, PreviewBitmap& bitmap)
{
    if (setjmp(d.err.escape))
        return d.err.pub.msg_code;
    jpeg_decompress_struct& cinfo = d.cinfo;
    configure(cinfo, stretch);
    if constexpr (sizeof(long) < sizeof(std::uint64_t))
        if (wholePictureExceedsTheLimit(cinfo))
            ERREXIT(&cinfo, JERR_NO_BACKING_STORE);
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
    : JpegDecoder(std::make_unique<MemoryFileReader>(std::move(bytes)))
{
}

JpegDecoder::JpegDecoder(std::unique_ptr<FileReader> file)
    : d_(std::make_unique<Decompressor>())
{
    if (!file)
        throw std::invalid_argument("JpegDecoder: no file");
    FileSource& source = d_->source;
    source.file = std::move(file);
    // The first read is made here, outside libjpeg, which would take an
    // empty file for an error.
    const std::size_t first = source.file->read(source.buffer, sizeof source.buffer);
    if (first == 0) {
        empty_ = true;
        return;
    }
    source.pub.next_input_byte = source.buffer;
    source.pub.bytes_in_buffer = first;

    const int code = readHeader(*d_);
    d_->rethrowReadError();
    if (code != noError)
        throw JpegError(code);
    const jpeg_decompress_struct& cinfo = d_->cinfo;
    width_ = static_cast<int>(cinfo.image_width);
    height_ = static_cast<int>(cinfo.image_height);
    components_ = cinfo.num_components;
    grey_ = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    progressive_ = cinfo.progressive_mode != 0;
}

JpegDecoder::~JpegDecoder() = default;

PreviewBitmap JpegDecoder::decodeFitted(Size target, int displayDepth)
{
    if (decoded_)
        throw std::logic_error("JpegDecoder: a picture is decoded once");
    decoded_ = true;
    if (empty_)
        throw JpegError(JERR_INPUT_EMPTY);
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

    const int code = decodeStreaming(*d_, stretch, bitmap);
    d_->rethrowReadError();
    if (code != noError)
        throw JpegError(code);
    return bitmap;
}

}  // namespace quillmark
