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

// The window's icons, white, each at every side in device pixels it is shown at
// (assets/render_window_icons.cpp renders them from assets/icons/NAME.svg at build time).
struct EmbeddedIcon {
    const char *name;
    EmbeddedPicture picture;
};
extern const EmbeddedIcon kWindowIcons[];
extern const int kWindowIconCount;

} // namespace shell
