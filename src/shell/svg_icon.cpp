#include "svg_icon.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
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

QPixmap render(const QByteArray &svg, QSize pixels)
{
    QSvgRenderer renderer(svg);
    QPixmap pixmap(pixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return pixmap;
}

// Draws the icon at the size and scale a widget asks for, when it asks: a page shows each
// icon at one scale, and pixmaps for the others would only take memory.
class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(QByteArray svg)
        : m_svg(std::move(svg))
    {
    }

    QIconEngine *clone() const override { return new SvgIconEngine(m_svg); }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size() * scale, mode, state, scale));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `size` is in device pixels: QIcon has applied `scale` to it already.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        const QSize pixels = size;
        const quint64 key = (quint64(quint32(pixels.width())) << 32 | quint32(pixels.height())) ^ (quint64(mode) << 60);
        if (auto found = m_drawn.constFind(key); found != m_drawn.constEnd())
            return *found;
        QPixmap pixmap = render(m_svg, pixels);
        if (mode != QIcon::Normal && qApp) {
            // Disabled and selected looks come from the style, as for any other icon.
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        }
        pixmap.setDevicePixelRatio(scale);
        m_drawn.insert(key, pixmap);
        return pixmap;
    }

private:
    QByteArray m_svg;
    QHash<quint64, QPixmap> m_drawn;
};

} // namespace

QPixmap svgPixmap(const QString &name, QSize size, const QColor &color, qreal devicePixelRatio)
{
    QPixmap pixmap = render(coloredSvg(name, color), size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon svgIcon(const QString &name, const QColor &color)
{
    // Every card of a page shows one of a few hearts: each is one icon per process.
    static QHash<QString, QIcon> made;
    const QString key = name + color.name(QColor::HexArgb);
    if (auto found = made.constFind(key); found != made.constEnd())
        return *found;
    const QIcon icon(new SvgIconEngine(coloredSvg(name, color)));
    made.insert(key, icon);
    return icon;
}

} // namespace shell
