/*
 * Walks the directory of an icon file held in memory and copies out the frames that are small
 * enough and start with the PNG signature.
 */
#include "ico_frames.h"

#include <QtEndian>

namespace shell {
namespace {

constexpr qsizetype kHeaderSize = 6;
constexpr qsizetype kEntrySize = 16;
const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

quint16 word(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 doubleWord(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

} // namespace

QList<QByteArray> pngFramesOfIco(const QByteArray &ico, int largestSide)
{
    QList<QByteArray> frames;
    // The length is tested first because the word reads do no bounds check. The first word must be
    // 0 and the second 1, which marks an icon; a cursor file has 2.
    if (ico.size() < kHeaderSize || word(ico, 0) != 0 || word(ico, 2) != 1)
        return frames;
    const int count = word(ico, 4);
    for (int index = 0; index < count; ++index) {
        // The third entry, index 2, starts at 6 + 2 * 16 = 38.
        const qsizetype entry = kHeaderSize + index * kEntrySize;
        // Later entries lie further on still, so a cut-off directory ends the loop.
        if (entry + kEntrySize > ico.size())
            break;
        // A side of 0 in the directory stands for 256.
        const int width = static_cast<quint8>(ico.at(entry)) == 0 ? 256 : static_cast<quint8>(ico.at(entry));
        const int height = static_cast<quint8>(ico.at(entry + 1)) == 0 ? 256 : static_cast<quint8>(ico.at(entry + 1));
        if (width > largestSide || height > largestSide)
            continue;
        const quint64 size = doubleWord(ico, entry + 8);
        const quint64 offset = doubleWord(ico, entry + 12);
        // Both are 32-bit values held in 64 bits, so the sum cannot wrap.
        if (offset + size > static_cast<quint64>(ico.size()))
            continue;
        QByteArray frame = ico.mid(static_cast<qsizetype>(offset), static_cast<qsizetype>(size));
        if (frame.startsWith(kPngSignature))
            frames.append(std::move(frame));
    }
    return frames;
}

} // namespace shell
