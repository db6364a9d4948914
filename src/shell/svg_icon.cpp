#include "svg_icon.h"

#include "embedded_picture.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QStyle>
#include <QStyleOption>

namespace shell {

namespace {

// The rendering of the icon at `pixels`, in `color`: the one built in at that side, else the
// smallest larger one (or the largest) scaled to it. Empty, said once per icon, when there is
// no such icon.
QPixmap render(const QString &name, QSize pixels, const QColor &color)
{
    QPixmap pixmap(pixels);
    pixmap.fill(Qt::transparent);
    if (pixmap.isNull())
        return pixmap;
    // The icon at the side asked for, else the smallest larger one, else the largest.
    const int wanted = std::max(pixels.width(), pixels.height());
    const EmbeddedPicture *best = nullptr;
    for (int i = 0; i < kWindowIconCount; ++i) {
        const EmbeddedPicture &picture = kWindowIcons[i].picture;
        if (name != QLatin1String(kWindowIcons[i].name))
            continue;
        const bool covers = picture.width >= wanted;
        if (!best || (covers && (best->width < wanted || picture.width < best->width))
            || (!covers && best->width < wanted && picture.width > best->width))
            best = &picture;
    }
    if (!best) {
        static QSet<QString> told;
        if (!told.contains(name)) {
            told.insert(name);
            qWarning().noquote() << QStringLiteral("The icon %1 cannot be drawn: it is not built in").arg(name);
        }
        return pixmap;
    }
    QImage image = embeddedImage(*best);
    if (color != QColor(Qt::white)) {
        // The icon's white ink in the colour, with the same coverage at every pixel.
        image = image.copy(); // the built-in pixels are read-only
        QPainter tint(&image);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(image.rect(), color);
    }
    if (image.size() != pixels)
        image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(std::move(image));
}

// Hands out the icon at the size and scale a widget asks for, when it asks: a page shows each
// icon at one scale, and pixmaps for the others would only take memory.
class BuiltInIconEngine : public QIconEngine {
public:
    BuiltInIconEngine(QString name, QColor color)
        : m_name(std::move(name))
        , m_color(color)
    {
    }

    QIconEngine *clone() const override { return new BuiltInIconEngine(m_name, m_color); }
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
        QPixmap pixmap = render(m_name, pixels, m_color);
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
    QString m_name;
    QColor m_color;
    QHash<quint64, QPixmap> m_drawn;
};

} // namespace

QPixmap svgPixmap(const QString &name, QSize size, const QColor &color, qreal devicePixelRatio)
{
    QPixmap pixmap = render(name, size * devicePixelRatio, color);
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
    const QIcon icon(new BuiltInIconEngine(name, color));
    made.insert(key, icon);
    return icon;
}

} // namespace shell
