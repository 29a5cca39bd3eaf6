/*
 * Encodes a single-colour image to JPEG in memory first, so that a failed encode returns false
 * before the file at `path` is opened or truncated.
 */
#include "tests/desktop/harness/test_picture.h"

#include <QBuffer>
#include <QImage>

#include <fstream>

bool writeTestPicture(const std::string& path, QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    if (!picture.save(&jpeg, "JPEG"))
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(jpeg.data().constData(), jpeg.data().size());
    return out.good();
}
