#include "qt_test_app.h"
#include "shell/svg_icon.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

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

} // namespace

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
