#include "svg_icon.h"

#include "icon_document.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <optional>

namespace shell {

namespace {

// The icon's shapes with its white paint in `color`; nothing, said once, when it cannot be read.
std::optional<IconDocument> loadIcon(const QString &name, const QColor &color)
{
    QFile file(QStringLiteral(":/assets/icons/%1.svg").arg(name));
    QString error;
    std::optional<IconDocument> document;
    if (!file.open(QIODevice::ReadOnly))
        error = file.errorString();
    else
        document = readIconDocument(file.readAll(), &error);
    if (!document) {
        qWarning().noquote() << QStringLiteral("The icon %1 cannot be drawn: %2").arg(name, error);
        return std::nullopt;
    }
    const QColor white(Qt::white);
    for (IconShape &shape : document->shapes) {
        if (shape.fill == white)
            shape.fill = color;
        if (shape.stroke == white)
            shape.stroke = color;
    }
    return document;
}

QPixmap render(const std::optional<IconDocument> &document, QSize pixels)
{
    QPixmap pixmap(pixels);
    pixmap.fill(Qt::transparent);
    if (!document || pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF &box = document->viewBox;
    painter.scale(pixels.width() / box.width(), pixels.height() / box.height());
    painter.translate(-box.topLeft());
    for (const IconShape &shape : document->shapes) {
        QPen pen(Qt::NoPen);
        if (shape.stroke.isValid() && shape.strokeWidth > 0) {
            pen = QPen(shape.stroke, shape.strokeWidth, Qt::SolidLine, shape.strokeCap, shape.strokeJoin);
            pen.setMiterLimit(4); // SVG's default, where Qt's is 2
        }
        painter.setPen(pen);
        painter.setBrush(shape.fill.isValid() ? QBrush(shape.fill) : QBrush(Qt::NoBrush));
        painter.drawPath(shape.path);
    }
    return pixmap;
}

// Draws the icon at the size and scale a widget asks for, when it asks: a page shows each
// icon at one scale, and pixmaps for the others would only take memory.
class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(std::optional<IconDocument> document)
        : m_document(std::move(document))
    {
    }

    QIconEngine *clone() const override { return new SvgIconEngine(m_document); }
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
        QPixmap pixmap = render(m_document, pixels);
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
    std::optional<IconDocument> m_document;
    QHash<quint64, QPixmap> m_drawn;
};

} // namespace

QPixmap svgPixmap(const QString &name, QSize size, const QColor &color, qreal devicePixelRatio)
{
    QPixmap pixmap = render(loadIcon(name, color), size * devicePixelRatio);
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
    const QIcon icon(new SvgIconEngine(loadIcon(name, color)));
    made.insert(key, icon);
    return icon;
}

} // namespace shell
