#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <optional>

namespace shell {

// One outline of an icon with the paint it is drawn in; an invalid colour paints nothing.
struct IconShape {
    QPainterPath path;
    QColor fill;
    QColor stroke;
    qreal strokeWidth = 1;
    Qt::PenCapStyle strokeCap = Qt::FlatCap;
    Qt::PenJoinStyle strokeJoin = Qt::SvgMiterJoin;
};

// The icon as its SVG file describes it: the view box to scale to the picture drawn, and the
// shapes in the order they are painted.
struct IconDocument {
    QRectF viewBox;
    QList<IconShape> shapes;
};

// Reads the part of SVG the program's own icons are written in: `svg` with a view box, `g`
// passing its paint on to its children, `path`, `rect` and `circle`; colours as "#rrggbb",
// "#rgb" or "none". Anything else that would draw, or draw differently, makes the whole icon
// unreadable (nothing, with the reason in `error`): an icon drawn half is worse than none.
std::optional<IconDocument> readIconDocument(const QByteArray &svg, QString *error = nullptr);

} // namespace shell
