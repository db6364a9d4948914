/*
 * Pins down the text side of the hardware facts with literal inputs. The first tests take single
 * facts out of Linux text formats, the next ones join a filled HardwareFacts into one text, and
 * the last ones copy a text into a caller's fixed-size buffer. The tests share no state, so they
 * may run in any order.
 */
#include "hardware_facts.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace zovrek::native;

namespace {

TEST(NativeHardwareFacts, CpuInfoOfTheFirstProcessor)
{
    const char *cpuinfo = "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\n"
                          "cpu MHz\t\t: 2199.998\n\nprocessor\t: 1\nmodel name\t: Other CPU\ncpu MHz\t\t: 3000.000\n";
    // The first processor's values win: 2199.998 rounds to "2200 MHz", and the later 3000.000 must
    // not replace it.
    CpuInfo info = parseCpuInfo(cpuinfo);
    EXPECT_EQ(info.modelName, "Intel(R) Xeon(R) CPU @ 2.20GHz");
    EXPECT_EQ(info.speed, "2200 MHz");

    // A missing model name and a speed that is no number both give an empty text, which
    // hardwareText shows as "Unknown".
    CpuInfo arm = parseCpuInfo("processor\t: 0\nBogoMIPS\t: 48.00\ncpu MHz\t: n/a\n");
    EXPECT_EQ(arm.modelName, "");
    EXPECT_EQ(arm.speed, "");
}

TEST(NativeHardwareFacts, PrettyNameOfOsRelease)
{
    const std::pair<const char *, const char *> cases[] = {
        { "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
            "Debian GNU/Linux 12 (bookworm)" },
        { "PRETTY_NAME='Arch Linux'\n", "Arch Linux" },
        { "PRETTY_NAME=Alpine\n", "Alpine" },
        { "NAME=NoPretty\n", "" },
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(prettyOsName(text), expected) << text;
}

TEST(NativeHardwareFacts, TextHasSixPiecesAndKeepsThemApart)
{
    HardwareFacts facts;
    // The empty serial is dropped, the others are joined by a line break, and the '|' inside one
    // becomes a blank, because '|' separates the six pieces.
    facts.serialNumbers = { "S123", "", "S4|56" };
    facts.memoryBytes = 17179869184;
    facts.processorSpeed = "2400 MHz";
    facts.hostName = "host";
    facts.operatingSystem = "Debian GNU/Linux 12 (bookworm)";
    facts.processorName = "";
    EXPECT_EQ(hardwareText(facts), "S123\nS4 56|17179869184|2400 MHz|host|Debian GNU/Linux 12 (bookworm)|Unknown");
}

// A zero byte ("\u0000" in smartctl's JSON) would end the text where GetDriveInfo's reader stops.
TEST(NativeHardwareFacts, ZeroBytesDoNotEndTheText)
{
    HardwareFacts facts;
    // The explicit length 5 is needed: built from the literal alone, the string would end at the
    // zero byte and the test would prove nothing.
    facts.serialNumbers = { std::string("S1\0S2", 5), "S3" };
    facts.memoryBytes = 8;
    facts.hostName = std::string("ho\0st", 5);
    const std::string text = hardwareText(facts);
    EXPECT_EQ(text, "S1 S2\nS3|8|Unknown|ho st|Unknown|Unknown");
    EXPECT_EQ(std::strlen(text.c_str()), text.size());
}

struct BufferCase {
    const char *name;
    std::string text;
    int32_t size;
    std::string expected;
};

void PrintTo(const BufferCase &c, std::ostream *os)
{
    *os << c.name;
}

class NativeCopyTextTest : public testing::TestWithParam<BufferCase> { };

TEST_P(NativeCopyTextTest, NulTerminatedAndWholeCharacters)
{
    const auto &c = GetParam();
    // Must stay larger than the biggest size in the cases (8), since buffer[c.size] is read
    // afterwards to find an overrun.
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    copyTextToBuffer(c.text, buffer, c.size);
    EXPECT_EQ(std::string(buffer), c.expected);
    EXPECT_EQ(buffer[c.size], 'x') << "wrote past the given size";
}

// The size counts the terminator: with size 5, "abcdefghij" keeps four characters.
INSTANTIATE_TEST_SUITE_P(Cases, NativeCopyTextTest,
    testing::Values(BufferCase { "fits", "abc", 8, "abc" }, BufferCase { "exactFit", "abcdefg", 8, "abcdefg" },
        BufferCase { "cutAscii", "abcdefghij", 5, "abcd" }, BufferCase { "sizeOne", "abc", 1, "" },
        // "é" is two bytes: a cut after its first byte drops it whole.
        BufferCase { "cutTwoByte", "abc\xC3\xA9", 5, "abc" },
        BufferCase { "twoByteFits", "abc\xC3\xA9", 6, "abc\xC3\xA9" },
        // A four-byte character cut after one, two or three of its bytes.
        BufferCase { "cutFourByteAfterOne", "ab\xF0\x9F\x98\x80z", 4, "ab" },
        BufferCase { "cutFourByteAfterThree", "ab\xF0\x9F\x98\x80z", 6, "ab" },
        BufferCase { "fourByteFits", "ab\xF0\x9F\x98\x80z", 7, "ab\xF0\x9F\x98\x80" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NativeHardwareFacts, NullOrEmptyBufferIsLeftAlone)
{
    copyTextToBuffer("abc", nullptr, 10);
    char buffer[4] = { 'x', 'x', 'x', 'x' };
    copyTextToBuffer("abc", buffer, 0);
    // A negative size must count as empty, not turn into a huge unsigned length.
    copyTextToBuffer("abc", buffer, -3);
    EXPECT_EQ(buffer[0], 'x');
}

} // namespace
