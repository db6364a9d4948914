#include "jpeg_size.h"

namespace reports {

namespace {

bool isFrameHeader(unsigned char marker)
{
    // SOF0 to SOF15, less DHT (C4), JPG (C8) and DAC (CC), which share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool standsAlone(unsigned char marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

} // namespace

std::optional<JpegSize> jpegSize(const QByteArray &bytes)
{
    const auto byte = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const qsizetype size = bytes.size();
    if (size < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return std::nullopt;
    qsizetype i = 2;
    while (i + 4 <= size) {
        if (byte(i) != 0xFF)
            return std::nullopt;
        const unsigned char marker = byte(i + 1);
        if (marker == 0xFF) { // fill byte before a marker
            ++i;
            continue;
        }
        if (standsAlone(marker)) {
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // image end or scan start before any frame header
            return std::nullopt;
        const int length = (byte(i + 2) << 8) | byte(i + 3);
        if (length < 2)
            return std::nullopt;
        if (isFrameHeader(marker)) {
            if (length < 7 || i + 9 > size)
                return std::nullopt;
            const int height = (byte(i + 5) << 8) | byte(i + 6);
            const int width = (byte(i + 7) << 8) | byte(i + 8);
            if (width == 0 || height == 0)
                return std::nullopt;
            return JpegSize { width, height };
        }
        i += 2 + length;
    }
    return std::nullopt;
}

} // namespace reports
