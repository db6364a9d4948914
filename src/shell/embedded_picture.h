#pragma once

#include <QImage>
#include <QtGlobal>

namespace shell {

// A picture built into the program as premultiplied ARGB pixels, row after row
// (assets/embed_picture.cpp writes them from a picture file at build time).
struct EmbeddedPicture {
    int width;
    int height;
    const quint32 *pixels;
};

// The picture, sharing the program's read-only pixels: no decoding, no copy until drawn.
inline QImage embeddedImage(const EmbeddedPicture &picture)
{
    return QImage(reinterpret_cast<const uchar *>(picture.pixels), picture.width, picture.height, picture.width * 4,
        QImage::Format_ARGB32_Premultiplied);
}

// The logo at 90 px, three times its size in the bar ("images/Zovrek Logo pin 90.png").
extern const EmbeddedPicture kLogoPicture90;

} // namespace shell
