/*
 * Checks which frames pngFramesOfIco takes from an icon file: PNG data, no larger than the given
 * side, lying within the file. icoOf builds well-formed files in memory, the table varies or
 * damages them, and the last test reads a real icon from disk.
 */
#include "shell/ico_frames.h"

#include <QFile>
#include <QImage>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

const QByteArray kPng("\x89PNG\r\n\x1a\nrest", 12);

// An icon file with one directory entry per frame: (side, bytes), a side of 256 written as 0.
QByteArray icoOf(const QList<std::pair<int, QByteArray>> &frames)
{
    // A 6-byte header and 16 bytes for each entry, zeroed so that fields left unwritten stay 0.
    // With two frames the first frame's data starts at 38.
    QByteArray file(6 + 16 * frames.size(), '\0');
    qToLittleEndian<quint16>(1, file.data() + 2);
    qToLittleEndian<quint16>(static_cast<quint16>(frames.size()), file.data() + 4);
    for (int i = 0; i < frames.size(); ++i) {
        char *entry = file.data() + 6 + 16 * i;
        entry[0] = entry[1] = static_cast<char>(frames[i].first == 256 ? 0 : frames[i].first);
        qToLittleEndian<quint32>(static_cast<quint32>(frames[i].second.size()), entry + 8);
        // The offset is the file's size before the frame is appended, so this must come first. The
        // append may also move the buffer, which is why entry is worked out again each round.
        qToLittleEndian<quint32>(static_cast<quint32>(file.size()), entry + 12);
        file.append(frames[i].second);
    }
    return file;
}

struct IcoCase {
    const char *name;
    QByteArray file;
    int largestSide;
    int frames;
};

void PrintTo(const IcoCase &c, std::ostream *out)
{
    *out << c.name;
}

class IcoFrames : public testing::TestWithParam<IcoCase> { };

TEST_P(IcoFrames, KeepsThePngFramesThatFit)
{
    const IcoCase &c = GetParam();
    const QList<QByteArray> frames = shell::pngFramesOfIco(c.file, c.largestSide);
    ASSERT_EQ(frames.size(), c.frames);
    for (const QByteArray &frame : frames)
        EXPECT_EQ(frame, kPng);
}

QByteArray withEntryPointingPastTheEnd()
{
    QByteArray file = icoOf({ { 16, kPng } });
    // Byte 18 is the first entry's data offset; 1000 lies far beyond this 34-byte file.
    qToLittleEndian<quint32>(1000, file.data() + 6 + 12);
    return file;
}

// A limit of 255 drops the 256 frame and 256 keeps it, so a side equal to the limit still fits.
// Cut to 20 bytes, the two-entry directory ends inside its first entry.
INSTANTIATE_TEST_SUITE_P(Table, IcoFrames,
    testing::Values(IcoCase { "two_small_one_large", icoOf({ { 16, kPng }, { 32, kPng }, { 128, kPng } }), 64, 2 },
        IcoCase { "zero_side_means_256", icoOf({ { 256, kPng } }), 255, 0 },
        IcoCase { "zero_side_kept_when_allowed", icoOf({ { 256, kPng } }), 256, 1 },
        IcoCase { "bitmap_frame_left_out", icoOf({ { 16, QByteArray(40, 'b') }, { 32, kPng } }), 64, 1 },
        IcoCase { "entry_past_the_end", withEntryPointingPastTheEnd(), 64, 0 },
        IcoCase { "directory_cut_short", icoOf({ { 16, kPng }, { 32, kPng } }).left(20), 64, 0 },
        IcoCase { "cursor_file", icoOf({ { 16, kPng } }).replace(2, 1, "\x02"), 64, 0 },
        IcoCase { "empty", QByteArray(), 64, 0 }, IcoCase { "png_not_ico", kPng, 64, 0 }));

TEST(IcoFrames, OurIconsFramesDecode)
{
    QFile file(QStringLiteral(ZOVREK_FIXTURES "/../../images/app_icon.ico"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> frames = shell::pngFramesOfIco(file.readAll(), 64);
    QList<int> sides;
    for (const QByteArray &frame : frames)
        sides.append(QImage::fromData(frame, "PNG").width());
    // An undecodable frame would show up as width 0.
    EXPECT_EQ(sides, (QList<int> { 16, 24, 32, 48, 64 }));
}

} // namespace
