#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace shell {

// The icons are white SVGs under :/assets/icons/; each is drawn in the colour asked for, at
// the size and display scale it is shown at, so it stays sharp at every scale.
QIcon svgIcon(const QString &name, const QColor &color = Qt::white);

// One rendering at `size` logical pixels for the given device pixel ratio.
QPixmap svgPixmap(const QString &name, QSize size, const QColor &color, qreal devicePixelRatio);

} // namespace shell
