/*
 * Helpers that turn raw bytes and numbers into text the exposition format accepts, and read
 * hexadecimal text into a number. Label values are first repaired to valid UTF-8 and then escaped,
 * while numbers are written independently of the locale.
 */
#include "exposition_text.h"

#include <charconv>
#include <cmath>

namespace metrics {
namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

bool inRange(unsigned char byte, unsigned char low, unsigned char high)
{
    return byte >= low && byte <= high;
}

// The length of the well-formed sequence at the start of `bytes` (Unicode table 3-7), or 0
// with `invalidLength` set to the bytes that one U+FFFD stands for (the maximal subpart).
size_t sequenceLength(std::string_view bytes, size_t &invalidLength)
{
    const auto lead = static_cast<unsigned char>(bytes[0]);
    // Holds for each failure at the first byte: a stray continuation byte, C0 or C1 (overlong
    // forms) and F5 upward cost one byte each.
    invalidLength = 1;
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (inRange(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (inRange(lead, 0xE0, 0xEF)) {
        length = 3;
        if (lead == 0xE0)
            secondLow = 0xA0;
        else if (lead == 0xED)
            secondHigh = 0x9F; // no surrogates
    } else if (inRange(lead, 0xF0, 0xF4)) {
        length = 4;
        // Without the raised lower bound, F0 could encode a character that fits in three bytes.
        if (lead == 0xF0)
            secondLow = 0x90;
        else if (lead == 0xF4)
            secondHigh = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if (i >= bytes.size())
            return 0;
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const bool fits = i == 1 ? inRange(byte, secondLow, secondHigh) : inRange(byte, 0x80, 0xBF);
        if (!fits)
            return 0;
        // Counts the bytes accepted so far. In E2 82 41 the second byte fits and the third does
        // not, so the first two become one U+FFFD and the `A` is read afresh.
        invalidLength = i + 1;
    }
    return length;
}

} // namespace

std::string validUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    // Each round removes at least one byte, since `invalidLength` is never below 1, so the loop
    // ends on any input.
    while (!bytes.empty()) {
        size_t invalidLength = 1;
        const size_t length = sequenceLength(bytes, invalidLength);
        if (length > 0) {
            text.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        } else {
            text.append(replacementCharacter);
            bytes.remove_prefix(invalidLength);
        }
    }
    return text;
}

std::string escapeLabelValue(std::string_view bytes)
{
    std::string escaped;
    // Going byte by byte cannot split a character: in valid UTF-8, bytes of multi-byte characters
    // are all 0x80 or above and never equal a quote, backslash or line feed.
    for (char c : validUtf8(bytes)) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '"')
            escaped += "\\\"";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}

std::string sampleValue(double value)
{
    // to_chars would write `nan` and `inf`; the format spells them NaN, +Inf and -Inf.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "+Inf" : "-Inf";
    char buffer[32];
    // Gives the shortest text that reads back as the same double, without a terminating zero,
    // hence the length taken from `result.ptr`.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Accepts hex digits only, so a `0x` prefix or a space makes the result empty. "ff" gives 15 * 16
// + 15 = 255.
std::optional<double> hexNumber(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    double number = 0;
    for (char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // Summed in a double, so long input loses low digits past 2^53 instead of wrapping round.
        number = number * 16 + digit;
    }
    return number;
}

} // namespace metrics
