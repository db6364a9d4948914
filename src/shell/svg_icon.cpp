#include "svg_icon.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace shell {

namespace {

QByteArray coloredSvg(const QString &name, const QColor &color)
{
    QFile file(QStringLiteral(":/assets/icons/%1.svg").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    svg.replace("#ffffff", color.name(QColor::HexRgb).toLatin1());
    return svg;
}

} // namespace

QPixmap svgPixmap(const QString &name, QSize size, const QColor &color, qreal devicePixelRatio)
{
    QSvgRenderer renderer(coloredSvg(name, color));
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon svgIcon(const QString &name, const QColor &color)
{
    // Every card of a page shows one of a few hearts: each is drawn once per process.
    static QHash<QString, QIcon> drawn;
    const QString key = name + color.name(QColor::HexArgb);
    if (auto found = drawn.constFind(key); found != drawn.constEnd())
        return *found;
    QIcon icon;
    for (qreal ratio : { 1.0, 2.0, 3.0 })
        icon.addPixmap(svgPixmap(name, QSize(24, 24), color, ratio));
    drawn.insert(key, icon);
    return icon;
}

} // namespace shell
