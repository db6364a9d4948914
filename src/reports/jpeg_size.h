#pragma once

#include <QByteArray>
#include <optional>

namespace reports {

struct JpegSize {
    int width = 0;
    int height = 0;

    friend bool operator==(const JpegSize &, const JpegSize &) = default;
};

// The picture size from the first frame header of JPEG bytes; no value when the bytes are
// not a JPEG whose size can be read. Cairo embeds a JPEG as it is only when it can read
// this header too, so the PDF never needs the pixels.
std::optional<JpegSize> jpegSize(const QByteArray &bytes);

} // namespace reports
