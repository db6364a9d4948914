/*
 * Checks how one "|"-separated hardware text is cut into facts and how its Windows build piece is
 * turned into a release and a name. The build cases reach the parser through a helper that wraps
 * each build in an otherwise fixed text, so they exercise the same path as a full text. The
 * remaining tests cover the place of each piece, what stands in for missing pieces, and the
 * conversion of the RAM piece to whole gigabytes. The tests share no state and can run in any
 * order.
 */
#include "computer/hardware_facts.h"

#include <gtest/gtest.h>

namespace {

// Puts the build into the fifth piece and keeps the other five fixed. The build must not contain
// "|", because that would push its tail into the CPU piece.
HardwareFacts withBuild(const char *osBuild)
{
    return parseHardwareText(QStringLiteral("S1|1|2|PC|%1|CPU").arg(QString::fromUtf8(osBuild)));
}

} // namespace

TEST(WindowsReleaseTable, EveryRowAndTheCasesAroundIt)
{
    // Two kinds of miss are kept apart. The old builds at the top give an empty release and the
    // name "unknown", while a version-like text that matches no row gives "unknown" for both.
    // Digits separated by single dots count as version-like, even with white space around them, so
    // "12" is unknown but "12." is returned as its own name.
    const struct {
        const char *osBuild;
        const char *release;
        const char *name;
    } cases[] = {
        { "4.0.950", "", "unknown" },
        { "5.1.2600", "", "unknown" },
        { "6.0.6002", "", "unknown" },
        { "6.1.7600.16385", "", "unknown" },
        { "6.2.9200.16384", "", "unknown" },
        { "10.0.10240", "1507", "Windows 10" },
        { "10.0.10586", "1511", "Windows 10" },
        { "10.0.14393.1794", "1607", "Windows 10" },
        { "10.0.15063.674", "1703", "Windows 10" },
        { "10.0.16299.19", "1709", "Windows 10" },
        { "10.0.17134", "1803", "Windows 10" },
        { "10.0.17763.55", "1809", "Windows 10" },
        { "10.0.18362.239", "1903", "Windows 10" },
        { "10.0.18363", "1909", "Windows 10" },
        { "10.0.19041", "2004", "Windows 10" },
        { "10.0.19042", "20H2", "Windows 10" },
        { "10.0.19043", "21H1", "Windows 10" },
        { "10.0.19044", "21H2", "Windows 10" },
        { "10.0.19045", "22H2", "Windows 10" },
        { "10.0.22000", "21H2", "Windows 11" },
        { "10.0.220001042", "21H2", "Windows 11" },
        { "10.0.22621", "22H2", "Windows 11" },
        { "10.0.22631", "23H2", "Windows 11" },
        // Exact, whole, case-sensitive text only.
        { "10.0.22000.1042", "unknown", "unknown" },
        { "10.0.19045.3803", "unknown", "unknown" },
        { "10.0.1904", "unknown", "unknown" },
        { " 10.0.19045", "unknown", "unknown" },
        { "10.0.19045 ", "unknown", "unknown" },
        { "6.1.7600", "unknown", "unknown" },
        { "", "unknown", "unknown" },
        // A version text that is not a Windows version number names itself.
        { "Debian GNU/Linux 12 (bookworm)", "", "Debian GNU/Linux 12 (bookworm)" },
        { "12", "unknown", "unknown" },
        { "\t12.1\n", "unknown", "unknown" },
        { "12.", "", "12." },
        { ".12", "", ".12" },
        { "12..1", "", "12..1" },
        { "12.a", "", "12.a" },
        { "\u0661\u0662", "", "\u0661\u0662" }, // Arabic-Indic digits are not version digits
        { " ", "", " " },
    };
    for (const auto &c : cases) {
        const HardwareFacts facts = withBuild(c.osBuild);
        EXPECT_EQ(facts.windowsRelease, QString::fromUtf8(c.release)) << c.osBuild;
        EXPECT_EQ(facts.windowsName, QString::fromUtf8(c.name)) << c.osBuild;
    }
    // The first 23 cases, down to 10.0.22631, cover one row each. A row added to the table fails
    // here until this number, and with it a new case, is brought up to date.
    EXPECT_EQ(windowsReleaseTable().size(), 23u);
}

TEST(HardwareText, PiecesInTheirPlaces)
{
    // Line feeds separate the serial numbers inside piece 0. Empty lines yield no entry, but the
    // blank after S456 stays, and the pieces after the sixth are ignored.
    const HardwareFacts facts = parseHardwareText(QStringLiteral(
        "\nS123\n\nS456 \n|17179869184|3.40 GHz|DESK-01|10.0.22631|  Intel(R) Core(TM) i7  |extra|more"));
    EXPECT_EQ(facts.driveSerialNumbers, (QStringList { QStringLiteral("S123"), QStringLiteral("S456 ") }));
    EXPECT_EQ(facts.ramBytesText, QStringLiteral("17179869184"));
    EXPECT_EQ(facts.cpuSpeed, QStringLiteral("3.40 GHz"));
    EXPECT_EQ(facts.computerName, QStringLiteral("DESK-01"));
    EXPECT_EQ(facts.osBuild, QStringLiteral("10.0.22631"));
    EXPECT_EQ(facts.cpuName, QStringLiteral("  Intel(R) Core(TM) i7  ")) << "pieces are not trimmed";
    EXPECT_EQ(facts.windowsRelease, QStringLiteral("23H2"));
    EXPECT_EQ(facts.windowsName, QStringLiteral("Windows 11"));
    EXPECT_EQ(ramGigabytes(facts.ramBytesText), 17) << "16 GiB are 17 decimal gigabytes, rounded down";
}

TEST(HardwareText, MissingPiecesReadUnknown)
{
    const struct {
        const char *text;
        int present; // pieces present, counting piece 0
    } cases[] = { { "", 1 }, { "S1\nS2", 1 }, { "S1|1000", 2 }, { "S1|1000|2 GHz|PC", 4 },
        { "S1|1000|2 GHz|PC|10.0.19045", 5 } };
    for (const auto &c : cases) {
        const HardwareFacts facts = parseHardwareText(QString::fromUtf8(c.text));
        // In the order of pieces 1 to 5 of the text, so that piece n is found at index n - 1.
        const QString fields[]
            = { facts.ramBytesText, facts.cpuSpeed, facts.computerName, facts.osBuild, facts.cpuName };
        // Compares two truths, so a present piece that reads "Unknown" fails just like a missing
        // one that does not. With present = 2, piece 1 must hold its text and pieces 2 to 5 must
        // read "Unknown".
        for (int piece = 1; piece <= 5; ++piece)
            EXPECT_EQ(fields[piece - 1] == QLatin1String("Unknown"), piece >= c.present)
                << c.text << " piece " << piece;
        // The build is piece 4 and exists only from five pieces on. Without it both results are
        // the lower-case "unknown": the placeholder "Unknown" is not taken for a system that names
        // itself, as the Debian text is.
        if (c.present <= 4) {
            EXPECT_EQ(facts.windowsRelease, QStringLiteral("unknown")) << c.text;
            EXPECT_EQ(facts.windowsName, QStringLiteral("unknown")) << c.text;
        }
    }
    EXPECT_EQ(parseHardwareText(QStringLiteral("S1\nS2")).driveSerialNumbers,
        (QStringList { QStringLiteral("S1"), QStringLiteral("S2") }))
        << "a text without \"|\" is all piece 0";
}

TEST(HardwareText, RamGigabytes)
{
    // The unit is 1,000,000,000 bytes and the fraction is dropped: one byte less than a unit gives
    // 0, and 34359738368 (32 GiB) gives 34.
    EXPECT_EQ(ramGigabytes(QStringLiteral("999999999")), 0);
    EXPECT_EQ(ramGigabytes(QStringLiteral("1000000000")), 1);
    EXPECT_EQ(ramGigabytes(QStringLiteral("34359738368")), 34);
    // "Unknown" is what a missing RAM piece reads, so callers must be ready for the exception and
    // cannot expect 0 instead.
    for (const char *bad : { "Unknown", "", "16 GB", "1.5e9" })
        EXPECT_THROW(ramGigabytes(QString::fromUtf8(bad)), HardwareInfoError) << bad;
}
