#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace shell {

// A PNG picture read with Qt's own decoder. Qt's image reader, left to guess, first loads and
// asks every installed format plugin (GIF, JPEG, SVG, ICO...), even for a file named .png;
// the window's pictures are all PNG, so it is told and kept from guessing. A null image when
// the bytes are no PNG.
QImage pngImage(const QByteArray &bytes);

} // namespace shell
