#include "png_image.h"

#include <QBuffer>
#include <QFile>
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

QImage pngImageFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readPng(&file);
}

} // namespace shell
