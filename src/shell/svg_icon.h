#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace shell {

// The icons are white SVGs under assets/icons/, rendered at build time into pixels built into
// the program at every side in device pixels the window shows them at (embedded_picture.h). Each is
// drawn in the colour asked for, at the size and display scale it is shown at; a colour other
// than white is for the icons drawn in white alone (the hearts), as it paints all their ink.
QIcon svgIcon(const QString &name, const QColor &color = Qt::white);

// One rendering at `size` logical pixels for the given device pixel ratio.
QPixmap svgPixmap(const QString &name, QSize size, const QColor &color, qreal devicePixelRatio);

} // namespace shell
