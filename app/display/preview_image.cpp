/*
 * Copies a decoded bitmap row by row into a QImage of matching depth, then adds the palette if
 * there is one byte per pixel. An empty size or a failed allocation gives a null image.
 */
#include "app/display/preview_image.h"

#include "core/jpeg_decoder.h"

#include <QImage>

#include <algorithm>

QImage toQImage(const quillmark::PreviewBitmap& bitmap)
{
    const int width = bitmap.size.width;
    const int height = bitmap.size.height;
    if (width <= 0 || height <= 0)
        return {};

    const bool indexed = bitmap.bytesPerPixel == 1;
    QImage image(width, height, indexed ? QImage::Format_Indexed8 : QImage::Format_RGB888);
    if (image.isNull())
        return {};
    // QImage pads its rows to 32 bits; the bitmap's rows are packed.
    for (int y = 0; y < height; ++y)
        std::copy_n(bitmap.row(y), bitmap.stride(), image.scanLine(y));
    if (indexed) {
        QList<QRgb> colours;
        colours.reserve(static_cast<qsizetype>(bitmap.palette.size()));
        // Palette entries hold red in the high byte: 0x102030 becomes red 0x10, green 0x20, blue
        // 0x30.
        for (const auto rgb : bitmap.palette)
            colours.append(qRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
        image.setColorTable(colours);
    }
    return image;
}
