/*
 * Serves an icon from PNG bytes that stay coded until a size is asked for. pngFramesIcon reads
 * each frame's size from its header and gives the frames to an engine; painting goes through
 * pixmap, which picks a frame with bestFrame, decodes it and keeps the result, and shrinks it to
 * what actualSize allows. The frame list is shared and constant, while each engine has its own
 * decoded pixmaps, matched to the frames by index.
 */
#include "png_frames_icon.h"

#include "png_image.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QtEndian>
#include <memory>

namespace shell {

namespace {

// The width and height in a PNG's header chunk, which follows the 8-byte signature.
QSize pngSize(const QByteArray &png)
{
    // Signature 8, chunk length and type 8, width and height 4 each: bytes 16 to 23 hold the size,
    // big-endian.
    constexpr qsizetype kHeaderEnd = 8 + 8 + 8;
    if (png.size() < kHeaderEnd || png.mid(12, 4) != "IHDR")
        return {};
    const auto width = qFromBigEndian<quint32>(png.constData() + 16);
    const auto height = qFromBigEndian<quint32>(png.constData() + 20);
    // The cap also keeps a frame's area within int: 4096 x 4096 is 16777216.
    if (width == 0 || height == 0 || width > 4096 || height > 4096)
        return {};
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

struct Frame {
    QSize size;
    QByteArray png;
};

class PngFramesIconEngine : public QIconEngine {
public:
    explicit PngFramesIconEngine(std::shared_ptr<const QList<Frame>> frames)
        : m_frames(std::move(frames))
        , m_decoded(m_frames->size())
    {
    }

    // The copy shares the coded frames but starts with nothing decoded.
    QIconEngine *clone() const override { return new PngFramesIconEngine(m_frames); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const Frame &frame : *m_frames)
            sizes.append(frame.size);
        return sizes;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const qsizetype index = bestFrame(size);
        if (index < 0)
            return {};
        const QSize frame = m_frames->at(index).size;
        // With square frames of 16 and 48, asking for 32 shrinks the 48 to 32, while asking for 64
        // gives 48 unscaled.
        return frame.width() <= size.width() && frame.height() <= size.height()
            ? frame
            : frame.scaled(size, Qt::KeepAspectRatio);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        const qsizetype index = bestFrame(size);
        if (index < 0)
            return {};
        QPixmap &decoded = m_decoded[index];
        if (decoded.isNull())
            decoded = QPixmap::fromImage(pngImage(m_frames->at(index).png));
        // A shared copy, so scaling and restyling leave the cached full-size picture as it was.
        QPixmap pixmap = decoded;
        const QSize fitting = actualSize(size, mode, state);
        if (!pixmap.isNull() && pixmap.size() != fitting)
            pixmap = pixmap.scaled(fitting, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal && qApp && !pixmap.isNull()) {
            // Disabled and selected looks come from the style, as for any other icon.
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        }
        return pixmap;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // At a ratio of 2, a 16 x 16 rect asks for 32 x 32 pixels, drawn over 16 logical ones; a
        // smaller picture is centred.
        QPixmap picture = pixmap(rect.size() * scale, mode, state);
        picture.setDevicePixelRatio(scale);
        const QSize shown = picture.deviceIndependentSize().toSize();
        QRect target(QPoint(), shown);
        target.moveCenter(rect.center());
        painter->drawPixmap(target, picture);
    }

private:
    // The smallest frame that covers `size`, else the largest; -1 without frames.
    qsizetype bestFrame(const QSize &size) const
    {
        const auto area = [this](qsizetype index) {
            const QSize side = m_frames->at(index).size;
            return side.width() * side.height();
        };
        qsizetype covering = -1;
        qsizetype largest = -1;
        for (qsizetype i = 0; i < m_frames->size(); ++i) {
            if (largest < 0 || area(i) > area(largest))
                largest = i;
            const QSize side = m_frames->at(i).size;
            const bool covers = side.width() >= size.width() && side.height() >= size.height();
            // Strict comparisons keep the earlier of two equal frames. From 16, 32 and 48, a
            // request for 24 takes 32; one for 64 has no cover and falls to 48.
            if (covers && (covering < 0 || area(i) < area(covering)))
                covering = i;
        }
        return covering >= 0 ? covering : largest;
    }

    // Declared before m_decoded, whose initialiser reads its size.
    std::shared_ptr<const QList<Frame>> m_frames;
    QList<QPixmap> m_decoded;
};

} // namespace

QIcon pngFramesIcon(const QList<QByteArray> &frames)
{
    auto kept = std::make_shared<QList<Frame>>();
    for (const QByteArray &png : frames) {
        const QSize size = pngSize(png);
        if (size.isValid())
            kept->append(Frame { size, png });
    }
    if (kept->isEmpty())
        return {};
    return QIcon(new PngFramesIconEngine(std::move(kept)));
}

} // namespace shell
