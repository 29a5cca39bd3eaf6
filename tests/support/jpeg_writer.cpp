/*
 * Compresses samples to a JPEG in memory through libjpeg. A whole Picture goes through the same
 * row-by-row path as a generated one, so only one row buffer is needed beside the output. The
 * error handler is libjpeg's standard one, which prints its message and exits the process on a
 * fatal error.
 */
#include "tests/support/jpeg_writer.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

std::string compressJpeg(const Picture& p, const Coding& coding)
{
    const std::size_t stride = static_cast<std::size_t>(p.width) * p.components;
    return compressJpegRows(
        p.width, p.height, p.components,
        [&](int y, unsigned char* row) { std::copy_n(p.samples.data() + y * stride, stride, row); }, coding);
}

std::string compressJpegRows(int width, int height, int components, const RowMaker& makeRow,
                             const Coding& coding)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = coding.input;
    // The defaults depend on in_color_space, so it must be set before this call, and the choices
    // below must follow or they would be overwritten.
    jpeg_set_defaults(&cinfo);
    if (coding.stored != JCS_UNKNOWN)
        jpeg_set_colorspace(&cinfo, coding.stored);
    jpeg_set_quality(&cinfo, coding.quality, TRUE);
    // Comes after the colour space is set, since that resets the sampling factors.
    if (coding.fullChroma)
        for (int c = 0; c < cinfo.num_components; ++c)
            cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    if (coding.progressive)
        jpeg_simple_progression(&cinfo);
    // Choosing a colour space also sets this flag, so the caller's choice is applied last.
    cinfo.write_Adobe_marker = coding.adobeMarker ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> samples(static_cast<std::size_t>(width) * components);
    while (cinfo.next_scanline < cinfo.image_height) {
        makeRow(static_cast<int>(cinfo.next_scanline), samples.data());
        JSAMPROW row = samples.data();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The buffer was allocated by libjpeg and is the caller's to free; its size is final only
    // after jpeg_finish_compress.
    std::string bytes(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return bytes;
}
