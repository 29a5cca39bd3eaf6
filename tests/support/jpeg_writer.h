#pragma once

// Makes JPEG files on the spot with libjpeg's compressor, for tests and
// benchmarks that need pictures of a given kind.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

struct Picture {
    int width = 0, height = 0, components = 3;
    std::vector<unsigned char> samples;  // interleaved, rows top to bottom
};

// How the picture is stored.
struct Coding {
    J_COLOR_SPACE input = JCS_RGB;
    J_COLOR_SPACE stored = JCS_UNKNOWN;  // JCS_UNKNOWN: libjpeg's default for the input
    bool progressive = false;
    bool fullChroma = false;             // 4:4:4 instead of 4:2:0
    bool adobeMarker = true;
    int quality = 90;
};

// The picture as the bytes of a JPEG file.
std::string compressJpeg(const Picture& p, const Coding& coding);

// Fills row `y` of a picture, width * components samples.
using RowMaker = std::function<void(int y, unsigned char* row)>;

// The same for a picture made row by row, too large to hold whole.
std::string compressJpegRows(int width, int height, int components, const RowMaker& makeRow,
                             const Coding& coding);
