#pragma once

#include "core/preview.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct jpeg_decompress_struct;  // libjpeg's

namespace quillmark {

class FileReader;

namespace detail {
struct Decompressor;  // libjpeg's state, hidden from the includer

// Whether the whole-picture buffers of a picture of several scans, as
// libjpeg sizes them, need more than `limit` bytes; a picture of one scan
// needs none. `cinfo` has read the header. The decoder asks this only
// where a long has 32 bits, but the answer is the same on every machine.
bool wholePictureExceedsTheLimit(jpeg_decompress_struct& cinfo, std::uint64_t limit);
}

// A fatal error of the JPEG decoder. code() is libjpeg's msg_code, as
// numbered by the installed library's jerror.h.
class JpegError : public std::runtime_error {
public:
    explicit JpegError(int code);
    int code() const noexcept { return code_; }

private:
    int code_;
};

// A decoded picture stretched to its preview size.
struct PreviewBitmap {
    Size size;
    // 3: R, G, B per pixel. 1: an index into palette.
    int bytesPerPixel = 3;
    // size.height rows, top to bottom, each size.width * bytesPerPixel
    // bytes, without padding.
    std::vector<std::uint8_t> pixels;
    // 0xRRGGBB per index, for 1-byte bitmaps only.
    std::vector<std::uint32_t> palette;

    int stride() const noexcept { return size.width * bytesPerPixel; }
    const std::uint8_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * stride(); }
};

// The most memory libjpeg may take for one picture: a quarter of the
// physical memory, and never more than 1 GiB. A header can claim any size,
// so its claim alone must not decide how much is allocated.
std::size_t decoderMemoryLimit();

// The same for a machine of `physicalBytes`; 0 stands for a machine whose
// memory is not known, which gets the 1 GiB. A 32-bit machine can have
// more memory than its size_t counts.
std::size_t decoderMemoryLimitFor(std::uint64_t physicalBytes);

// A JPEG picture read from its file as a stream. Decoding is split in two
// so that the window can resize its preview area between the stages; one
// decompressor lives from the header to the end, so the header is read
// once and the file is never held whole.
class JpegDecoder {
public:
    // Reads the header up to the first start of scan; throws JpegError, or
    // FileOpenError when the file cannot be read. An empty file is not an
    // error: the picture is then 0 x 0.
    explicit JpegDecoder(std::unique_ptr<FileReader> file);
    // The same, for bytes already in memory.
    explicit JpegDecoder(std::string bytes);
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    bool isGrey() const noexcept { return grey_; }
    bool isProgressive() const noexcept { return progressive_; }
    int components() const noexcept { return components_; }

    // Decodes the whole picture at full size and stretches it, nearest
    // pixel, into `target`. Grey pictures, and colour pictures when
    // displayDepth is 8 or less, come out as 236-colour palette bitmaps.
    // The full-size picture is never held: only the rows the stretch
    // takes are used, as they stream past. Runs once per decoder. Throws
    // JpegError, also for a picture that needs more than
    // decoderMemoryLimit(), and FileOpenError when the file cannot be read.
    PreviewBitmap decodeFitted(Size target, int displayDepth);

private:
    std::unique_ptr<detail::Decompressor> d_;
    bool empty_ = false;
    bool decoded_ = false;
    int width_ = 0;
    int height_ = 0;
    int components_ = 0;
    bool grey_ = false;
    bool progressive_ = false;
};

}  // namespace quillmark
