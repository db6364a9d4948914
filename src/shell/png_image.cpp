/*
 * Reads the bytes through an in-memory buffer, which the image reader opens itself, and returns
 * what it decodes.
 */
#include "png_image.h"

#include <QBuffer>
#include <QImageReader>

namespace shell {
namespace {

QImage readPng(QIODevice *device)
{
    QImageReader reader(device, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace

QImage pngImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    return readPng(&buffer);
}

} // namespace shell
