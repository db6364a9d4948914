#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The whole text read as a hexadecimal integer; nullopt when it is empty, holds anything
// but hexadecimal digits, or does not fit 64 bits.
std::optional<quint64> hexToDecimal(const QString &text);

// As hexToDecimal, but only the last four characters when the text is longer than four:
// raw values pack several counters and the lowest 16 bits carry the one that matters.
std::optional<quint64> hexToDecimal2(const QString &text);
