#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>

namespace fuzz {

// Inputs whose first byte picks what the rest is: even, UTF-8 text for `asText`; odd, the
// bytes `asStructured` draws its pieces from.
template <typename AsText, typename AsStructured>
int twoModeInput(const uint8_t *data, size_t size, AsText &&asText, AsStructured &&asStructured)
{
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0) {
        asText(QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    } else {
        FuzzedDataProvider input(data + 1, size - 1);
        asStructured(input);
    }
    return 0;
}

} // namespace fuzz
