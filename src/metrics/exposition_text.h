#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text pieces of Prometheus' text exposition format (version 0.0.4).
namespace metrics {

// `bytes` with every sequence that is not well-formed UTF-8 replaced by U+FFFD: a drive's
// model or serial number comes from its firmware and may hold any byte, and one bad byte
// makes a scraper reject the whole exposition.
std::string validUtf8(std::string_view bytes);

// A label value as it goes between the quotes: valid UTF-8 with backslash, double quote and
// line feed escaped.
std::string escapeLabelValue(std::string_view bytes);

// A sample value as the format writes floats: the shortest decimal that reads back as the
// same double, "NaN", "+Inf" or "-Inf".
std::string sampleValue(double value);

// A hexadecimal text of any length (a raw attribute value) as a number; nullopt when empty
// or when it holds anything but hexadecimal digits. Past 2^53 the number is rounded.
std::optional<double> hexNumber(std::string_view text);

} // namespace metrics
