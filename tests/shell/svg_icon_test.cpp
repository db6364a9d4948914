#include "qt_test_app.h"
#include "shell/svg_icon.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <gtest/gtest.h>

namespace {

// Both draw the same outlines with the same painter: they agree to the pixel today. A little
// room for rounding apart; a fault in an outline or its paint is off by tens on whole edges.
constexpr int kLargestDifference = 4;
constexpr double kMeanDifference = 0.02;

// The colour of the most opaque pixel: the icon's own colour, away from anti-aliased edges.
QColor inkOf(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QColor ink(Qt::transparent);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > ink.alpha())
                ink = pixel;
        }
    }
    return ink;
}

// How far two drawings of one icon are apart, over every channel of every pixel.
struct Difference {
    int largest = 0;
    double mean = 0;
};

Difference differenceOf(const QPixmap &a, const QPixmap &b)
{
    const QImage left = a.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage right = b.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (left.size() != right.size() || left.isNull())
        return { 255, 255 };
    Difference difference;
    qint64 sum = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto *l = reinterpret_cast<const uchar *>(left.constScanLine(y));
        const auto *r = reinterpret_cast<const uchar *>(right.constScanLine(y));
        for (int i = 0; i < left.width() * 4; ++i) {
            const int channel = std::abs(int(l[i]) - int(r[i]));
            difference.largest = std::max(difference.largest, channel);
            sum += channel;
        }
    }
    difference.mean = double(sum) / (left.width() * left.height() * 4);
    return difference;
}

// The icon as Qt Svg draws it, recoloured the way the program once did.
QPixmap drawnByQtSvg(QByteArray svg, int size, const QColor &color)
{
    svg.replace("#ffffff", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return pixmap;
}

} // namespace

// Every icon of the folder, as the program shows it and as Qt Svg draws its source, at the
// sides built in, in white and, for the icons drawn in white alone, in a colour. The bounds let
// anti-aliasing round apart by a step or so, and no more: another icon, a lost tint or a
// rendering at the wrong side each change whole edges.
TEST(SvgIcon, EveryIconLooksAsQtSvgDrawsIt)
{
    testApp();
    const QDir folder(QStringLiteral(ZOVREK_ICON_DIR));
    const QStringList icons = folder.entryList({ QStringLiteral("*.svg") }, QDir::Files, QDir::Name);
    ASSERT_GE(icons.size(), 10);
    for (const QString &file : icons) {
        QFile source(folder.filePath(file));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray svg = source.readAll();
        const QString name = file.chopped(4);
        static const QRegularExpression otherColour(QStringLiteral("#(?!ffffff)[0-9a-fA-F]{3,6}\\b"));
        QList<QColor> colors { QColor(Qt::white) };
        if (!QString::fromUtf8(svg).contains(otherColour))
            colors.append(QColor(0x4c, 0xaf, 0x50));
        for (const QColor &color : colors) {
            for (const int size : { 24, 28, 36, 42, 48, 56, 72, 84 }) {
                SCOPED_TRACE((name + QStringLiteral(" at %1 px in %2").arg(size).arg(color.name())).toStdString());
                const QPixmap ours = shell::svgPixmap(name, QSize(size, size), color, 1.0);
                const QPixmap theirs = drawnByQtSvg(svg, size, color);
                const Difference difference = differenceOf(ours, theirs);
                EXPECT_LE(difference.largest, kLargestDifference);
                EXPECT_LE(difference.mean, kMeanDifference);
            }
        }
    }
}

TEST(SvgIcon, AnIconNotBuiltInIsLeftEmptyWithOneWarning)
{
    testApp();
    for (const QString &name : { QStringLiteral("no_such_icon") }) {
        SCOPED_TRACE(name.toStdString());
        MessageCapture messages;
        const QPixmap pixmap = shell::svgIcon(name, Qt::red).pixmap(QSize(24, 24));
        ASSERT_EQ(messages.lines().size(), 1) << messages.lines().join('\n').toStdString();
        EXPECT_TRUE(messages.lines().first().contains(name)) << messages.lines().first().toStdString();
        EXPECT_EQ(pixmap.size(), QSize(24, 24));
        EXPECT_EQ(inkOf(pixmap).alpha(), 0) << "nothing is drawn";
    }
}

TEST(SvgIcon, DrawnInItsColourAtTheSizeAndScaleAsked)
{
    testApp();
    const QColor green(0x4c, 0xaf, 0x50);
    const QIcon icon = shell::svgIcon(QStringLiteral("heart"), green);
    for (const qreal scale : { 1.0, 2.0, 3.0 }) {
        SCOPED_TRACE(scale);
        const QPixmap pixmap = icon.pixmap(QSize(24, 24), scale);
        EXPECT_EQ(pixmap.size(), QSize(24, 24) * scale);
        EXPECT_EQ(pixmap.devicePixelRatio(), scale);
        EXPECT_EQ(inkOf(pixmap), green);
    }
    EXPECT_EQ(inkOf(shell::svgIcon(QStringLiteral("heart")).pixmap(QSize(24, 24))), QColor(Qt::white));
}

TEST(SvgIcon, ADisabledIconLooksDisabled)
{
    testApp();
    const QColor red(0xf4, 0x43, 0x36);
    const QIcon icon = shell::svgIcon(QStringLiteral("heart"), red);
    const QColor disabled = inkOf(icon.pixmap(QSize(24, 24), QIcon::Disabled));
    EXPECT_NE(disabled, red);
    EXPECT_EQ(disabled.red(), disabled.green()) << "the style greys a disabled icon";
}
