/*
 * Builds icons from PNG frames made in memory and checks which frame answers a requested size. The
 * table's three frames differ in colour, so one pixel of the answer names its source. Two further
 * tests feed bytes that are cut short or are no PNG.
 */
#include "qt_test_app.h"
#include "shell/png_frames_icon.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

// A square PNG frame of one colour, so that a picture tells which frame it came from.
QByteArray frame(int side, Qt::GlobalColor color)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QIcon threeFrames()
{
    return shell::pngFramesIcon({ frame(16, Qt::red), frame(32, Qt::blue), frame(24, Qt::green) });
}

struct AskCase {
    const char *name;
    int asked;
    int side;
    Qt::GlobalColor color;
};

void PrintTo(const AskCase &c, std::ostream *out)
{
    *out << c.name;
}

class PngFramesIcon : public testing::TestWithParam<AskCase> { };

TEST_P(PngFramesIcon, AnswersWithTheSmallestFrameThatCoversTheSizeNeverEnlarged)
{
    testApp();
    const AskCase &c = GetParam();
    const QIcon icon = threeFrames();
    const QPixmap pixmap = icon.pixmap(QSize(c.asked, c.asked));
    ASSERT_FALSE(pixmap.isNull());
    EXPECT_EQ(pixmap.size(), QSize(c.side, c.side));
    EXPECT_EQ(icon.actualSize(QSize(c.asked, c.asked)), QSize(c.side, c.side));
    EXPECT_EQ(pixmap.toImage().pixelColor(c.side / 2, c.side / 2), QColor(c.color));
}

// Asked for 20, the 16 frame is too small and 24 is the next that covers it, so the answer is
// green at 20 x 20. Asked for 100, no frame is large enough and the 32 one comes back unscaled.
INSTANTIATE_TEST_SUITE_P(Table, PngFramesIcon,
    testing::Values(AskCase { "exact_smallest", 16, 16, Qt::red }, AskCase { "exact_listed_last", 24, 24, Qt::green },
        AskCase { "between_scaled_down_from_next", 20, 20, Qt::green },
        AskCase { "below_smallest_scaled_down", 8, 8, Qt::red },
        AskCase { "above_largest_not_enlarged", 100, 32, Qt::blue }));

TEST(PngFramesIcon, ListsTheFramesWithAReadableHeaderOnly)
{
    testApp();
    // A PNG opens with 8 signature bytes, then 8 for the header chunk's length and type, then 4
    // for the width: 20 bytes end before the height.
    QByteArray cut = frame(48, Qt::red).left(20);
    QByteArray noPng = QByteArray(64, 'x');
    const QIcon icon = shell::pngFramesIcon({ frame(16, Qt::red), cut, noPng, frame(32, Qt::blue) });
    EXPECT_EQ(icon.availableSizes(), (QList<QSize> { { 16, 16 }, { 32, 32 } }));
    EXPECT_TRUE(shell::pngFramesIcon({}).isNull());
    EXPECT_TRUE(shell::pngFramesIcon({ noPng }).isNull());
}

TEST(PngFramesIcon, AFrameThatDoesNotDecodeGivesNoPictureAndNoCrash)
{
    testApp();
    QByteArray broken = frame(16, Qt::red);
    broken.truncate(40); // the header stays, the picture data is gone
    const QIcon icon = shell::pngFramesIcon({ broken, frame(32, Qt::blue) });
    // The broken frame is still the one chosen for 16; the blue frame does not step in for it.
    EXPECT_TRUE(icon.pixmap(QSize(16, 16)).isNull());
    EXPECT_EQ(icon.pixmap(QSize(32, 32)).size(), QSize(32, 32));
}

} // namespace
