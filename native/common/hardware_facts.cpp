/*
 * Turns the text of /proc/cpuinfo and /etc/os-release into short facts, and joins a set of such
 * facts into one "|"-separated string. The two parsers work on text passed in and return empty
 * strings for what they do not find; hardwareText later writes "Unknown" for an empty text fact.
 * copyTextToBuffer is the last step for a caller with a fixed-size buffer. No state is kept
 * between calls.
 */
#include "hardware_facts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zovrek::native {

namespace {

std::string_view trimmed(std::string_view text)
{
    const char *blanks = " \t\r\n";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    // A non-blank character exists at this point, so find_last_not_of cannot return npos.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A "|" would split a piece in two and a line break inside a serial would make two serials. The
// reader stops at the first zero byte of the buffer, so one inside a piece would drop the rest.
std::string pieceText(std::string_view text, bool lineBreaksAllowed = false)
{
    std::string piece(text);
    for (char &c : piece) {
        if (c == '|' || c == '\0' || (!lineBreaksAllowed && (c == '\n' || c == '\r')))
            c = ' ';
    }
    return piece;
}

std::string orUnknown(const std::string &text)
{
    return text.empty() ? std::string("Unknown") : text;
}

} // namespace

CpuInfo parseCpuInfo(std::string_view text)
{
    CpuInfo info;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line
            = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() : end + 1;
        // Blank lines before the first useful entry are skipped; only once a name or speed is held
        // does one end the scan.
        if (trimmed(line).empty() && (!info.modelName.empty() || !info.speed.empty()))
            break; // the first processor's block has ended
        auto colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view key = trimmed(line.substr(0, colon));
        std::string_view value = trimmed(line.substr(colon + 1));
        if (key == "model name" && info.modelName.empty()) {
            info.modelName = std::string(value);
        } else if (key == "cpu MHz" && info.speed.empty()) {
            char *endPointer = nullptr;
            // strtod needs a terminating zero, which a string_view does not promise, hence the
            // copy.
            std::string number(value);
            double mhz = std::strtod(number.c_str(), &endPointer);
            // The limits reject NaN, infinity and zero, and keep llround within range. "2399.998"
            // becomes "2400 MHz".
            if (endPointer != number.c_str() && std::isfinite(mhz) && mhz > 0 && mhz < 1e9)
                info.speed = std::to_string(static_cast<long long>(std::llround(mhz))) + " MHz";
        }
    }
    return info;
}

std::string prettyOsName(std::string_view osRelease)
{
    size_t start = 0;
    while (start < osRelease.size()) {
        size_t end = osRelease.find('\n', start);
        std::string_view line
            = osRelease.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? osRelease.size() : end + 1;
        constexpr std::string_view key = "PRETTY_NAME=";
        // The key must start the line, so a commented-out entry does not match.
        if (line.substr(0, key.size()) != key)
            continue;
        std::string_view value = trimmed(line.substr(key.size()));
        // Quotes go only as a matching pair; the size check stops a lone quote from counting as
        // both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return {};
}

std::string hardwareText(const HardwareFacts &facts)
{
    std::string serials;
    for (const auto &serial : facts.serialNumbers) {
        if (serial.empty())
            continue;
        // The line break goes between serials only, so skipped empty ones leave no blank line:
        // "A", "", "B" gives "A\nB".
        if (!serials.empty())
            serials += '\n';
        serials += pieceText(serial);
    }
    return serials + "|" + std::to_string(facts.memoryBytes) + "|" + orUnknown(pieceText(facts.processorSpeed)) + "|"
        + orUnknown(pieceText(facts.hostName)) + "|" + orUnknown(pieceText(facts.operatingSystem)) + "|"
        + orUnknown(pieceText(facts.processorName));
}

void copyTextToBuffer(std::string_view text, char *buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return;
    // One byte is reserved for the terminating zero, so a size of 1 yields an empty string.
    size_t length = std::min(text.size(), size_t(size) - 1);
    // Step back over continuation bytes (10xxxxxx) so that the cut falls before a lead byte.
    if (length < text.size()) {
        // text[length] is the first byte left out. With "aé" (3 bytes) and a size of 3, length
        // starts at 2, on the second byte of "é"; it drops to 1 and only "a" is copied.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

} // namespace zovrek::native
