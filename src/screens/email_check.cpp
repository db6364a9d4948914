/*
 * Decides whether a string has the form of an e-mail address by examining its text alone.
 * isValidEmail checks the total length, splits at the last "@" and needs one accepted form on each
 * side: a dot-atom or quoted text before it, a host name or bracketed address after it. The
 * helpers read views into the caller's string and keep no state between calls.
 */
#include "email_check.h"

#include <QHostAddress>
#include <QStringList>
#include <algorithm>

namespace screens {

namespace {

constexpr qsizetype kMaxLocalPart = 64;
// This limit is tested with >=, so 254 UTF-16 units pass and 255 fail, whereas a local part of
// exactly kMaxLocalPart units still passes.
constexpr qsizetype kMaxAddress = 255;

bool isLetterOrDigit(QChar c)
{
    // Both halves of a surrogate pair lie above 127, so a character stored as two units passes as
    // two letters.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c.unicode() > 127;
}

bool isAtomChar(QChar c)
{
    return isLetterOrDigit(c) || QStringView(u"!#$%&'*+-/=?^_`{|}~").contains(c);
}

bool isDotAtom(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QStringView atom : text.split(u'.')) {
        if (atom.isEmpty())
            return false;
        for (QChar c : atom) {
            if (!isAtomChar(c))
                return false;
        }
    }
    return true;
}

// "..." with backslash escapes; any printable character inside, blanks included.
bool isQuotedString(QStringView text)
{
    if (text.size() < 2 || !text.startsWith(u'"') || !text.endsWith(u'"'))
        return false;
    for (qsizetype i = 1; i < text.size() - 1; ++i) {
        const QChar c = text[i];
        if (c == u'\\') {
            // The escaped character is skipped unread. If the skip lands on the last position, the
            // closing quote is itself escaped, as in "ab\", and the text has no end.
            if (++i >= text.size() - 1)
                return false;
        } else if (c == u'"' || c.unicode() < 32 || c.unicode() == 127) {
            return false;
        }
    }
    return true;
}

bool isDomainLabel(QStringView label)
{
    if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
        return false;
    for (QChar c : label) {
        if (!isLetterOrDigit(c) && c != u'-')
            return false;
    }
    return true;
}

bool isHostName(QStringView domain)
{
    const auto labels = domain.split(u'.');
    if (labels.size() < 2)
        return false;
    for (QStringView label : labels) {
        if (!isDomainLabel(label))
            return false;
    }
    // A top-level label of digits alone would make a dotted number look like a host name.
    for (QChar c : labels.last()) {
        if (!c.isDigit())
            return true;
    }
    return false;
}

bool isIpv4(QStringView text)
{
    const auto parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (QStringView part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return false;
        }
        // At most three digits reach toInt, so it cannot overflow: 255 passes and 256 fails.
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

bool isAddressLiteral(QStringView domain)
{
    if (!domain.startsWith(u'[') || !domain.endsWith(u']'))
        return false;
    const QStringView inner = domain.mid(1, domain.size() - 2);
    if (inner.startsWith(QLatin1String("IPv6:"), Qt::CaseInsensitive)) {
        const QStringView address = inner.mid(5);
        // QHostAddress forgives blanks and line breaks in the text and takes a "%" zone: the
        // literal itself holds only hexadecimal digits, colons and an IPv4 tail's dots.
        const auto isLiteralChar = [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u':'
                || c == u'.';
        };
        if (address.isEmpty() || !std::all_of(address.begin(), address.end(), isLiteralChar))
            return false;
        QHostAddress parsed;
        return parsed.setAddress(address.toString()) && parsed.protocol() == QAbstractSocket::IPv6Protocol;
    }
    return isIpv4(inner);
}

} // namespace

bool isValidEmail(const QString &address)
{
    if (address.isEmpty() || address.size() >= kMaxAddress)
        return false;
    // A quoted local part may itself hold "@": "a@b"@example.com splits at the second one. The
    // result is -1 without any "@" and 0 when nothing stands before it.
    const qsizetype at = address.lastIndexOf(u'@');
    if (at <= 0)
        return false;
    const QStringView local = QStringView(address).left(at);
    const QStringView domain = QStringView(address).mid(at + 1);
    if (local.size() > kMaxLocalPart)
        return false;
    if (!isDotAtom(local) && !isQuotedString(local))
        return false;
    return isHostName(domain) || isAddressLiteral(domain);
}

} // namespace screens
