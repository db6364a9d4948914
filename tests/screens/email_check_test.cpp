/*
 * Runs isValidEmail() over one table of addresses and expected answers, covering lengths, dots,
 * quoted names, bracketed IP literals and names outside ASCII. The strings built first sit at or
 * near the length limits.
 */
#include "screens/email_check.h"

#include <gtest/gtest.h>

namespace {

TEST(EmailCheck, Table)
{
    // The part before the @ may have 64 characters and no more, so this pair stands on either side
    // of the limit.
    const QString local64(64, u'a');
    const QString local65(65, u'a');
    const QString longDomain = QString(60, u'b') + "." + QString(60, u'c') + "." + QString(60, u'd') + ".com";
    // An IPv4 literal stands in the brackets bare, with 255 as the largest number in a group,
    // while an IPv6 one needs the IPv6: prefix.
    const struct {
        QString address;
        bool valid;
    } cases[] = {
        { "jane@example.com", true },
        { "jane.doe+tag@mail.example.co.uk", true },
        { "Error", false },
        { "error", false },
        { "", false },
        { "jane@localhost", false }, // a domain needs two labels
        { "jane@", false },
        { "@example.com", false },
        { "jane@@example.com", false },
        { "jane..doe@example.com", false },
        { ".jane@example.com", false },
        { "jane@-example.com", false },
        { "jane@example..com", false },
        { "jane doe@example.com", false },
        { "\"jane doe\"@example.com", true },
        { local64 + "@example.com", true },
        { local65 + "@example.com", false },
        { "jane@" + longDomain, true }, // 198 characters
        { QString(64, u'x') + "@" + longDomain + "." + QString(60, u'e'), false }, // 325 characters
        // The whole address must be shorter than 255 characters: 254 passes, 255 fails.
        { local64 + "@" + QString(63, u'a') + "." + QString(63, u'b') + "." + QString(61, u'c'), true },
        { local64 + "@" + QString(63, u'a') + "." + QString(63, u'b') + "." + QString(62, u'c'), false },
        { "jane@[192.168.1.20]", true },
        { "jane@[192.168.1.256]", false },
        { "jane@[IPv6:2001:db8::1]", true },
        { "jane@[IPv6:2001:db8::zz]", false },
        { "jane@[2001:db8::1]", false },
        // QHostAddress would take these: it drops blanks and line breaks and reads a zone.
        { "jane@[IPv6: 2001:db8::1]", false },
        { "jane@[IPv6:\r::1]", false },
        { "jane@[IPv6:fe80::1%eth0]", false },
        { "jane@[IPv6:::ffff:192.168.1.20]", true },
        { QStringLiteral("jürgen@bücher.de"), true },
        { QStringLiteral("иван@пример.рф"), true },
        { QStringLiteral("用户@例子.中国"), true },
        { "jane@example.123", false },
    };
    // EXPECT keeps the loop going after a wrong answer, and the printed address says which row it
    // was, so one run shows all failing rows.
    for (const auto &c : cases)
        EXPECT_EQ(screens::isValidEmail(c.address), c.valid) << c.address.toStdString();
}

} // namespace
