// What every fuzz target shares: a broken property aborts, so libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

namespace fuzz {

// Bytes outside printable ASCII are shown as \xNN, so that a NUL or a line break stays visible.
inline std::string visible(std::string_view text)
{
    std::string shown;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            shown += char(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        }
    }
    return shown;
}

[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {})
{
    std::fprintf(stderr, "property broken: %s: %s\n", visible(what).c_str(), visible(detail).c_str());
    std::abort();
}

inline void require(bool holds, std::string_view what, std::string_view detail = {})
{
    if (!holds)
        fail(what, detail);
}

// Runs `body`; an exception that the callers of the code under test do not expect aborts.
template <typename Body> void noException(std::string_view what, Body &&body)
{
    try {
        body();
    } catch (const std::exception &error) {
        fail(what, std::string("threw: ") + error.what());
    } catch (...) {
        fail(what, "threw something that is not a std::exception");
    }
}

} // namespace fuzz
