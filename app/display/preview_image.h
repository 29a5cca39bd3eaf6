#pragma once

class QImage;

namespace quillmark {
struct PreviewBitmap;
}

// The decoder's bitmap as an image the preview area can show: 24-bit RGB,
// or 8-bit with the bitmap's palette.
QImage toQImage(const quillmark::PreviewBitmap& bitmap);
