#pragma once

#include <QByteArray>
#include <QList>

namespace shell {

// The PNG-coded frames of an icon (.ico) file whose sides are at most `largestSide`, in the
// file's order. Frames coded as bitmaps, and entries that point outside the file, are left
// out; a file that is no icon gives none. Read by hand so that showing the tray icon loads
// no image format plugin: Qt's icon reader decodes each PNG frame by probing every installed
// format plugin.
QList<QByteArray> pngFramesOfIco(const QByteArray &ico, int largestSide);

} // namespace shell
