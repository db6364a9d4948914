// The sign-in page's e-mail address check, on text as the page holds it: UTF-8 decoded, or
// any UTF-16 (lone surrogates included) when the first byte is odd. An address it accepts
// must have the shape its contract gives.
#include "fuzz_support.h"
#include "screens/email_check.h"

#include <QString>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const char *rest = reinterpret_cast<const char *>(data + 1);
    QString address;
    if (data[0] % 2 == 0) {
        address = QString::fromUtf8(rest, qsizetype(size - 1));
    } else {
        std::u16string units((size - 1) / 2, u'\0');
        std::memcpy(units.data(), rest, units.size() * sizeof(char16_t));
        address = QString(reinterpret_cast<const QChar *>(units.data()), qsizetype(units.size()));
    }
    bool valid = false;
    fuzz::noException("isValidEmail", [&] { valid = screens::isValidEmail(address); });
    if (!valid)
        return 0;
    const qsizetype at = address.lastIndexOf(u'@');
    fuzz::require(address.size() < 255, "an accepted address is shorter than 255 characters");
    fuzz::require(at > 0 && at <= 64, "an accepted address has a local part of 1 to 64 characters");
    const QString domain = address.mid(at + 1);
    fuzz::require(domain.contains(u'.') || (domain.startsWith(u'[') && domain.endsWith(u']')),
        "an accepted domain has two labels or is an address literal");
    fuzz::require(!address.contains(u'\n') && !address.contains(u'\r'), "an accepted address is one line");
    return 0;
}
