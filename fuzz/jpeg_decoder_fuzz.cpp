// Feeds arbitrary bytes through both decoding stages, as a click in the
// list would: header, fit, then the decoding at both display depths.

#include "core/jpeg_decoder.h"
#include "core/preview.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Beyond this a picture with no data behind its header only spends the
// fuzzer's time on filling scanlines; the memory bound for such headers
// has its own test.
constexpr long long largestDecodedArea = 4LL * 1024 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        quillmark::JpegDecoder colourDecoder(bytes);
        if (static_cast<long long>(colourDecoder.width()) * colourDecoder.height() > largestDecodedArea)
            return 0;
        const quillmark::Size fitted = quillmark::fitSize(colourDecoder.width(), colourDecoder.height());
        const quillmark::PreviewBitmap colour = colourDecoder.decodeFitted(fitted, 24);
        if (colour.pixels.size() != static_cast<std::size_t>(colour.stride()) * colour.size.height)
            __builtin_trap();
        quillmark::JpegDecoder reducedDecoder(bytes);
        const quillmark::PreviewBitmap reduced = reducedDecoder.decodeFitted(fitted, 8);
        for (std::uint8_t index : reduced.pixels)
            if (reduced.bytesPerPixel == 1 && index >= reduced.palette.size())
                __builtin_trap();
    } catch (const quillmark::JpegError&) {
    } catch (const quillmark::FloatDivideByZero&) {
    }
    return 0;
}
