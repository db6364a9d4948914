/*
 * Builds a 64-bit number from hexadecimal text, digit by digit.
 */
#include "hex.h"

#include <limits>

std::optional<quint64> hexToDecimal(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    quint64 result = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            return std::nullopt;
        // Checked before the shift, which would push the top four bits out; leading zeros never
        // trip it.
        if (result > (std::numeric_limits<quint64>::max() >> 4))
            return std::nullopt;
        result = result << 4 | static_cast<quint64>(digit);
    }
    return result;
}

std::optional<quint64> hexToDecimal2(const QString &text)
{
    // The cut comes first, so earlier characters go unchecked: "zz00FF" gives 255.
    return hexToDecimal(text.size() > 4 ? text.right(4) : text);
}
