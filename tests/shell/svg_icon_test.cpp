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

// Each rect with round corners as the path SVG defines it to be. Qt Svg keeps a corner's
// radius as a whole percentage of its side, so its own round rects are a little off.
QByteArray roundRectsAsPaths(QByteArray svg)
{
    static const QRegularExpression rect(QStringLiteral(R"re(<rect\b([^>]*)/>)re"));
    static const QRegularExpression attribute(QStringLiteral(R"re(([\w-]+)="([^"]*)")re"));
    QString text = QString::fromUtf8(svg);
    QString result;
    qsizetype done = 0;
    for (const QRegularExpressionMatch &element : rect.globalMatch(text)) {
        QHash<QString, double> geometry;
        QString paint;
        for (const QRegularExpressionMatch &a : attribute.globalMatch(element.captured(1))) {
            static const QStringList lengths { "x", "y", "width", "height", "rx", "ry" };
            if (lengths.contains(a.captured(1)))
                geometry.insert(a.captured(1), a.captured(2).toDouble());
            else
                paint += ' ' + a.captured(0);
        }
        const double x = geometry.value("x"), y = geometry.value("y");
        const double w = geometry.value("width"), h = geometry.value("height");
        const double rx = std::min(geometry.value("rx", geometry.value("ry")), w / 2);
        const double ry = std::min(geometry.value("ry", geometry.value("rx")), h / 2);
        if (rx <= 0 || ry <= 0)
            continue;
        const QString d = QStringLiteral("M%1,%2 H%3 A%4,%5 0 0 1 %6,%7 V%8 A%4,%5 0 0 1 %3,%9 H%1 "
                                         "A%4,%5 0 0 1 %10,%8 V%7 A%4,%5 0 0 1 %1,%2 Z")
                              .arg(x + rx)
                              .arg(y)
                              .arg(x + w - rx)
                              .arg(rx)
                              .arg(ry)
                              .arg(x + w)
                              .arg(y + ry)
                              .arg(y + h - ry)
                              .arg(y + h)
                              .arg(x);
        result += text.mid(done, element.capturedStart() - done) + QStringLiteral("<path d=\"%1\"%2/>").arg(d, paint);
        done = element.capturedEnd();
    }
    result += text.mid(done);
    return result.toUtf8();
}

// The icon as Qt Svg draws it, recoloured the way the program once did.
QPixmap drawnByQtSvg(QByteArray svg, int size, const QColor &color)
{
    svg = roundRectsAsPaths(svg);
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

// Every icon of the folder, drawn by the program and by Qt Svg, at sizes that fall on the
// icon's grid and between it. The bounds let anti-aliasing round apart by a step or so, and
// no more: a stroke a tenth wider, an arc the other way round or a lost relative move each
// change whole edges.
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
        for (const QColor &color : { QColor(Qt::white), QColor(0x4c, 0xaf, 0x50) }) {
            for (const int size : { 16, 24, 37, 48 }) {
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

TEST(SvgIcon, AnIconItCannotReadIsLeftEmptyWithOneWarning)
{
    testApp();
    for (const QString &name : { QStringLiteral("unknown_element_handmade"), QStringLiteral("no_such_icon") }) {
        SCOPED_TRACE(name.toStdString());
        MessageCapture messages;
        const QPixmap pixmap = shell::svgIcon(name, Qt::red).pixmap(QSize(24, 24));
        ASSERT_EQ(messages.lines().size(), 1) << messages.lines().join('\n').toStdString();
        EXPECT_TRUE(messages.lines().first().contains(name)) << messages.lines().first().toStdString();
        EXPECT_EQ(pixmap.size(), QSize(24, 24));
        EXPECT_EQ(inkOf(pixmap).alpha(), 0) << "nothing is drawn, not even the part before the fault";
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
