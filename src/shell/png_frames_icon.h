#pragma once

#include <QByteArray>
#include <QIcon>
#include <QList>

namespace shell {

// An icon made of PNG-coded frames of several sizes (the frames of an .ico file), each
// decoded only when a picture near its size is first asked for. The tray icon is made at
// every start, but a desktop without a tray never draws it, and a tray draws one size.
// Like an icon of pixmaps, it answers with the smallest frame that covers the asked size,
// else the largest, and scales down, never up. Frames whose PNG header gives no size are left out.
QIcon pngFramesIcon(const QList<QByteArray> &frames);

} // namespace shell
