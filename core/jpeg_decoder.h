#pragma once

#include "core/preview.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark {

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

// A JPEG picture held as its file's bytes. Decoding is split in two so
// that the window can resize its preview area between the stages.
class JpegDecoder {
public:
    // Reads the header up to the first start of scan; throws JpegError.
    // Empty bytes are not an error: the picture is then 0 x 0.
    explicit JpegDecoder(std::string bytes);

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    bool isGrey() const noexcept { return grey_; }
    bool isProgressive() const noexcept { return progressive_; }
    int components() const noexcept { return components_; }

    // Decodes the whole picture at full size and stretches it, nearest
    // pixel, into `target`. Grey pictures, and colour pictures when
    // displayDepth is 8 or less, come out as 236-colour palette bitmaps.
    // The full-size picture is never held: only the rows the stretch
    // takes are used, as they stream past. Throws JpegError.
    PreviewBitmap decodeFitted(Size target, int displayDepth) const;

private:
    std::string bytes_;
    int width_ = 0;
    int height_ = 0;
    int components_ = 0;
    bool grey_ = false;
    bool progressive_ = false;
};

}  // namespace quillmark
