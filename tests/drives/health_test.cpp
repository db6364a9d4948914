/*
 * Checks the health calculation by feeding it small attribute maps and comparing the health, the
 * issue text and the drive type. Each case goes through mapOf into calculateHealth, and runCases
 * compares the result with text rebuilt by summaryOf, plain and critical. Health starts at 100,
 * loses a deduction for each rule that fires and ends between 1 and 100. A first group of rules
 * looks at an attribute alone, a second applies when its value differs from its worst. The last
 * tests cover missing raw numbers, the list of looked-up names and the way a health is written as
 * text.
 */
#include "drives/health.h"

#include <QSet>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace Qt::Literals::StringLiterals;

// One attribute as the lookup would file it; the defaults keep value equal to worst so
// the second rule group stays out unless a case asks for it.
struct Attr {
    const char *name;
    // Decimal text. For the rules that deduct the distance from 100, such as Wear Leveling Count,
    // this default means no wear.
    const char *value = "100";
    // Setting the value alone makes the two differ and lets a second-group rule in, so a case that
    // must stay in the first group sets both, as in value 90 with worst 90.
    const char *worst = "100";
    const char *threshold = "0";
    // Hexadecimal text without a prefix, unlike the decimal fields above: "64" is 100, "3E7" is
    // 999 and "4E20" is 20000.
    const char *raw = "0";
    // Matters for Vendor Specific, whose rule applies with id 231 and not with 230.
    const char *id = "0";
};

// Keeps the order of the vector, which the drive type tests depend on. The texts are copied into
// QStrings, so the pointers in Attr need to live no longer than this call.
AttributeMap mapOf(const std::vector<Attr> &attrs)
{
    AttributeMap map;
    for (const Attr &a : attrs) {
        const QString name = QString::fromUtf8(a.name);
        // The entry is filled by position, with the id between value and worst, which is not the
        // order of Attr. The fields are all QStrings, so a swapped pair would still compile.
        map.insertOrAssign(name,
            AttributeEntry { name, QString::fromUtf8(a.value), QString::fromUtf8(a.id), QString::fromUtf8(a.worst),
                QString::fromUtf8(a.threshold), QString::fromUtf8(a.raw) });
    }
    return map;
}

const QString kIntroduction = u"There are some issues with your hard drive. Be sure to check in with your local "
                              u"technician with this drive\n\nThe issues listed with a * are critical and should be "
                              u"addressed.\n\nHere are the list of issues:\n\n"_s;
const QString kNoIssues = u"There are no issues with your drive. The drive is in perfect health. Always be sure to "
                          u"back up your data regardless of the displayed Hard drive health"_s;

// The line break belongs to the issue line itself; it therefore shows up before the comma or
// bracket that follows in the joined text.
QString plain(const char *name)
{
    return QString::fromUtf8(name) + u" is having an Issue\n"_s;
}

// The three stars mark the line as critical. They go in front of the same wording, so a case that
// picks the wrong helper fails on the text even when the health is right.
QString critical(const char *name)
{
    return u"***"_s + plain(name);
}

// Rebuilds the whole issue text from its lines. No lines gives the text for a healthy drive,
// without the introduction or brackets; two lines a and b give the introduction followed by [a,
// b].
QString summaryOf(const QStringList &lines)
{
    return lines.isEmpty() ? kNoIssues : kIntroduction + u'[' + lines.join(u", "_s) + u']';
}

struct Case {
    const char *label;
    // The order here is the order of the map, and so the order in which issue lines are expected.
    std::vector<Attr> attributes;
    // The health after limiting: a drive whose deductions sum to 599.4 is listed with 1, not with
    // a negative number.
    double health;
    // Issue lines without introduction or brackets. A rule may add a line without lowering the
    // health, so this can be filled while the health is 100.
    QStringList lines;
    // "Unknown" when no attribute of the case tells the kind of drive.
    const char *type;
};

void runCases(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // No kind is passed, so the type compared below can come from the attributes alone.
        const HealthResult result = calculateHealth(mapOf(c.attributes));
        // Compares within a few units in the last place, since results such as 100 - 0.01 × 999
        // are not exact in binary.
        EXPECT_DOUBLE_EQ(result.health, c.health);
        EXPECT_EQ(result.issues, summaryOf(c.lines));
        EXPECT_EQ(result.type, QString::fromUtf8(c.type));
    }
}

// Count rules read the raw number and multiply it: 5 pending sectors deduct 0.6 × 5 = 3 and leave
// 97, 10 reallocation events deduct 6, and 100 used reserved blocks per chip ("64") deduct 1. From
// 1000 on the deduction stays at that of 999, which for most of these rules already takes the
// health down to 1. Values with more than four hexadecimal digits guard against cutting the number
// short: "10000" is 65536, whose low 16 bits are 0 and would read as no errors.
TEST(HealthFirstGroup, EachRuleDeductsAndTellsAsWritten)
{
    // Wear rules deduct the distance from 100: a raw "5A" is 90 and deducts 10. Wear Leveling
    // Count at 120 gives a deduction of -20, which the upper limit hides, yet its issue line
    // stays. Vendor Specific with id 231 works the other way and deducts the raw number itself
    // while that is below 100, so 5 leaves 95. SSD Life Left looks at its value first and turns to
    // the raw number when the value is 100.
    const char *const unknown = "Unknown";
    // An attribute can tell the drive type without deducting anything, as Critical Warning 0,
    // Unsafe Shutdowns and Grown Bad Blocks 0 do. Names must match exactly, including case:
    // "power-on hours" at 20000 has no rule and leaves 100. A value that does not parse as an
    // integer counts as 0, so Percentage Used "7.5" deducts nothing.
    runCases({
        { "critical warning 0 only tells the type", { { .name = "Critical Warning", .value = "0" } }, 100, {},
            "Nvme SSD" },
        { "critical warning deducts its value", { { .name = "Critical Warning", .value = "3" } }, 97,
            { critical("Critical Warning") }, "Nvme SSD" },
        { "a first-group rule is kept when value differs from worst",
            { { .name = "Critical Warning", .value = "3", .worst = "5" } }, 97, { critical("Critical Warning") },
            "Nvme SSD" },
        { "unsafe shutdowns only tell the type", { { .name = "Unsafe Shutdowns", .value = "9", .raw = "FF" } }, 100, {},
            "Nvme SSD" },
        { "media errors deduct 5", { { .name = "Media and Data Integrity Errors", .value = "2" } }, 95,
            { plain("Media and Data Integrity Errors") }, unknown },
        { "no media errors", { { .name = "Media and Data Integrity Errors", .value = "0" } }, 100, {}, unknown },
        { "5 pending sectors", { { .name = "Current Pending Sector Count", .raw = "5" } }, 97,
            { critical("Current Pending Sector Count") }, unknown },
        { "999 pending sectors", { { .name = "Current Pending Sector Count", .raw = "3E7" } }, 1,
            { critical("Current Pending Sector Count") }, unknown },
        // Beyond the first band a count deducts what its top deducts (0.6 × 999), never less.
        { "1000 pending sectors", { { .name = "Current Pending Sector Count", .raw = "3E8" } }, 1,
            { critical("Current Pending Sector Count") }, unknown },
        { "10000 pending sectors", { { .name = "Current Pending Sector Count", .raw = "2710" } }, 1,
            { critical("Current Pending Sector Count") }, unknown },
        { "10001 pending sectors", { { .name = "Current Pending Sector Count", .raw = "2711" } }, 1,
            { critical("Current Pending Sector Count") }, unknown },
        { "20000 pending sectors", { { .name = "Current Pending Sector Count", .raw = "4E20" } }, 1,
            { critical("Current Pending Sector Count") }, unknown },
        { "no pending sectors", { { .name = "Current Pending Sector Count", .raw = "0" } }, 100, {}, unknown },
        { "10 reallocation events", { { .name = "Reallocation Event Count", .raw = "A" } }, 94,
            { plain("Reallocation Event Count") }, unknown },
        { "1000 reallocation events", { { .name = "Reallocation Event Count", .raw = "3E8" } }, 1,
            { plain("Reallocation Event Count") }, unknown },
        { "off-line uncorrectable", { { .name = "Off-Line Uncorrectable Sector Count", .raw = "A" } }, 94,
            { plain("Off-Line Uncorrectable Sector Count") }, unknown },
        { "uncorrectable reads the whole raw value", { { .name = "Uncorrectable Sector Count", .raw = "10000" } }, 1,
            { plain("Uncorrectable Sector Count") }, unknown },
        { "uncorrectable with a raw text that is not hexadecimal",
            { { .name = "Uncorrectable Sector Count", .raw = "zz" } }, 100, {}, unknown },
        { "media wearout reads the whole raw value", { { .name = "Media Wearout Indicator", .raw = "10000" } }, 97,
            { plain("Media Wearout Indicator") }, unknown },
        { "no media wearout", { { .name = "Media Wearout Indicator", .raw = "0" } }, 100, {}, unknown },
        { "grown bad blocks", { { .name = "Grown Bad Blocks", .raw = "2" } }, 98, { plain("Grown Bad Blocks") },
            "SSD" },
        { "no grown bad blocks still tells the type", { { .name = "Grown Bad Blocks", .raw = "0" } }, 100, {}, "SSD" },
        { "999 reallocated sectors", { { .name = "Reallocated Sectors Count", .raw = "3E7" } }, 1,
            { plain("Reallocated Sectors Count") }, unknown },
        { "1000 reallocated sectors", { { .name = "Reallocated Sectors Count", .raw = "3E8" } }, 1,
            { plain("Reallocated Sectors Count") }, unknown },
        { "65536 reallocated sectors are no 0", { { .name = "Reallocated Sectors Count", .raw = "10000" } }, 1,
            { plain("Reallocated Sectors Count") }, unknown },
        { "1000 grown bad blocks", { { .name = "Grown Bad Blocks", .raw = "3E8" } }, 1, { plain("Grown Bad Blocks") },
            "SSD" },
        { "the other spelling of reallocated", { { .name = "Reallocated Sector Count", .raw = "1" } }, 99,
            { plain("Reallocated Sector Count") }, unknown },
        { "999 program fails", { { .name = "Program Fail Count (Total)", .raw = "3E7" } }, 1,
            { plain("Program Fail Count (Total)") }, unknown },
        { "1000 program fails", { { .name = "Program Fail Count (Total)", .raw = "3E8" } }, 1,
            { plain("Program Fail Count (Total)") }, unknown },
        { "runtime bad blocks are judged on the whole raw value",
            { { .name = "Runtime Bad Block (Total)", .raw = "10005" } }, 1, { plain("Runtime Bad Block (Total)") },
            unknown },
        { "uncorrectable errors", { { .name = "Uncorrectable Error Count", .raw = "2" } }, 98,
            { plain("Uncorrectable Error Count") }, unknown },
        { "used reserved blocks total", { { .name = "Used Reserved Block Count (Total)", .raw = "4" } }, 96,
            { plain("Used Reserved Block Count (Total)") }, unknown },
        { "used reserved blocks per chip deduct a hundredth",
            { { .name = "Used Reserved Block Count (Chip)", .raw = "64" } }, 99,
            { plain("Used Reserved Block Count (Chip)") }, unknown },
        { "1000 used reserved blocks per chip", { { .name = "Used Reserved Block Count (Chip)", .raw = "3E8" } },
            100 - 0.01 * 999, { plain("Used Reserved Block Count (Chip)") }, unknown },
        { "wear leveling 90", { { .name = "Wear Leveling Count", .value = "90", .worst = "90" } }, 90,
            { plain("Wear Leveling Count") }, unknown },
        { "wear leveling 100", { { .name = "Wear Leveling Count" } }, 100, {}, unknown },
        { "wear leveling above 100 raises the health, capped",
            { { .name = "Wear Leveling Count", .value = "120", .worst = "120" } }, 100,
            { plain("Wear Leveling Count") }, unknown },
        { "wear indicator 90", { { .name = "SSD Wear Indicator", .raw = "5A" } }, 90, { plain("SSD Wear Indicator") },
            unknown },
        { "wear indicator 100", { { .name = "SSD Wear Indicator", .raw = "64" } }, 100, {}, unknown },
        { "remaining life 80 with value equal to worst", { { .name = "Remaining Life Percentage", .raw = "50" } }, 80,
            { plain("Remaining Life Percentage") }, unknown },
        { "vendor specific 231 below 100", { { .name = "Vendor Specific", .raw = "5", .id = "231" } }, 95,
            { u"SSD Life Left is having an Issue\n"_s }, unknown },
        { "vendor specific 231 at 100", { { .name = "Vendor Specific", .raw = "64", .id = "231" } }, 100, {}, unknown },
        { "vendor specific 231 with a large raw value", { { .name = "Vendor Specific", .raw = "10005", .id = "231" } },
            100, {}, unknown },
        { "vendor specific of another id", { { .name = "Vendor Specific", .raw = "5", .id = "230" } }, 100, {},
            unknown },
        { "available spare 90", { { .name = "Available Spare", .value = "90", .worst = "90" } }, 90,
            { plain("Available Spare") }, "Nvme SSD" },
        { "available spare 100", { { .name = "Available Spare" } }, 100, {}, "Nvme SSD" },
        { "percentage used 7", { { .name = "Percentage Used", .value = "7", .worst = "7" } }, 93,
            { plain("Percentage Used") }, "Nvme SSD" },
        { "percentage used 0", { { .name = "Percentage Used", .value = "0", .worst = "0" } }, 100, {}, "Nvme SSD" },
        { "a value that is not an integer counts as 0",
            { { .name = "Percentage Used", .value = "7.5", .worst = "7.5" } }, 100, {}, "Nvme SSD" },
        { "remain life 90", { { .name = "Remain Life", .raw = "5A" } }, 90, { plain("Remain Life") }, unknown },
        { "remain life 100", { { .name = "Remain Life", .raw = "64" } }, 100, {}, unknown },
        { "ssd life left value 90", { { .name = "SSD Life Left", .value = "90", .worst = "90", .raw = "64" } }, 90,
            { plain("SSD Life Left") }, "Sata SSD" },
        { "ssd life left value 90 never reads the raw value",
            { { .name = "SSD Life Left", .value = "90", .worst = "90", .raw = "zz" } }, 90, { plain("SSD Life Left") },
            "Sata SSD" },
        { "ssd life left value 100 falls back to the raw value", { { .name = "SSD Life Left", .raw = "5A" } }, 90,
            { plain("SSD Life Left") }, "Sata SSD" },
        { "ssd life left all 100", { { .name = "SSD Life Left", .raw = "64" } }, 100, {}, "Sata SSD" },
        { "names are case-sensitive", { { .name = "power-on hours", .raw = "4E20" } }, 100, {}, unknown },
        { "names without a rule",
            { { .name = "Uncorrectable Sectors Count", .value = "0", .raw = "4E20" },
                { .name = "Power On Time Count", .value = "0", .raw = "4E20" },
                { .name = "Error Detection", .value = "0", .raw = "4E20" } },
            100, {}, unknown },
    });
}

// The health never rises as a count grows, through the band edges, the 16-bit edge and beyond;
// every count rule reaches the deduction of its band's top.
TEST(HealthCountRules, NeverRiseAsTheCountGrows)
{
    // Must stay in ascending order, because each health is compared with the one before. 65535 and
    // 65536 are the neighbours where a number cut to 16 bits would fall back to 0 and the health
    // would jump up.
    const std::vector<quint64> counts { 0, 1, 999, 1000, 9999, 10000, 10001, 65535, 65536, 70000, 1000000 };
    struct CountRule {
        const char *name;
        double topDeduction; // what a count of 999 deducts
    };
    // The factor shows in the product: 1 for plain counts, 0.6 for the sector and event counts
    // that weigh less, 0.01 for the per-chip count.
    const CountRule rules[] = {
        { "Reallocated Sectors Count", 999 },
        { "Reallocated Sector Count", 999 },
        { "Grown Bad Blocks", 999 },
        { "Reallocation Event Count", 0.6 * 999 },
        { "Current Pending Sector Count", 0.6 * 999 },
        { "Off-Line Uncorrectable Sector Count", 0.6 * 999 },
        { "Uncorrectable Sector Count", 0.6 * 999 },
        { "Program Fail Count (Total)", 999 },
        { "Runtime Bad Block (Total)", 999 },
        { "Uncorrectable Error Count", 999 },
        { "Used Reserved Block Count (Total)", 999 },
        { "Used Reserved Block Count (Chip)", 0.01 * 999 },
    };
    for (const CountRule &rule : rules) {
        // Starts at the highest possible health for each rule, so the first count, 0, passes with
        // any result up to 100.
        double previous = 100;
        for (const quint64 count : counts) {
            SCOPED_TRACE(std::string(rule.name) + " at " + std::to_string(count));
            // Needs a name of its own: Attr keeps just a pointer into it, which must stay valid
            // until mapOf has copied the text. 65536 becomes "10000" here.
            const QByteArray raw = QByteArray::number(count, 16).toUpper();
            const double health = calculateHealth(mapOf({ { .name = rule.name, .raw = raw.constData() } })).health;
            EXPECT_LE(health, previous);
            if (count >= 999) {
                // The limit of 1 applies before the comparison. Pending sectors would come to 100
                // - 599.4 = -499.4, so 1 is expected; the per-chip count comes to 100 - 9.99 =
                // 90.01.
                EXPECT_LE(health, std::max(1.0, 100 - rule.topDeduction));
            }
            previous = health;
        }
        // The per-chip count is the only one whose top leaves the health above 1.
        if (QByteArrayView(rule.name) == "Used Reserved Block Count (Chip)") {
            // After the loop this is the health at a count of 1000000, which must equal the health
            // at 999 exactly, not just lie below it.
            EXPECT_DOUBLE_EQ(previous, 100 - 0.01 * 999);
        }
    }
}

// Below 10000 hours nothing is deducted. From 10000 to 14999 the rule deducts a flat 1 and writes
// one star, from 15000 to 19999 it deducts hours / 10000 with two stars, and from 20000 on 1 +
// hours / 10000 with three. So 15000 deducts 1.5, 20000 deducts 1 + 2 = 3 and 50000 deducts 1 + 5
// = 6. Both sides of each band edge are tested.
TEST(HealthAgeRule, BandsByHours)
{
    // The spelling of the name picks the source of the hours. "Power-On Hours", "Power on Hours"
    // and "Power-on Count" read the last four raw digits, so "12344E20" counts as "4E20", 20000
    // hours. "Power On Hours" and "Power-on Hours" read the decimal value and ignore the raw
    // number. The issue line repeats the name as it was spelled.
    runCases({
        { "9999 raw hours", { { .name = "Power-On Hours", .raw = "270F" } }, 100, {}, "Unknown" },
        { "10000 raw hours", { { .name = "Power-On Hours", .raw = "2710" } }, 99,
            { u"*This drive is getting old, the Power-On Hours has reached 10000\n"_s }, "Unknown" },
        { "14999 raw hours", { { .name = "Power on Hours", .raw = "3A97" } }, 99,
            { u"*This drive is getting old, the Power on Hours has reached 14999\n"_s }, "Unknown" },
        { "15000 raw power-on count", { { .name = "Power-on Count", .raw = "3A98" } }, 98.5,
            { u"**This drive is getting old, the Power-on Count has reached 15000\n"_s }, "Unknown" },
        { "19999 raw hours", { { .name = "Power-On Hours", .raw = "4E1F" } }, 100 - 19999.0 / 10000,
            { u"**This drive is getting old, the Power-On Hours has reached 19999\n"_s }, "Unknown" },
        { "20000 raw hours", { { .name = "Power-On Hours", .raw = "4E20" } }, 97,
            { u"***This drive is getting old, the Power-On Hours has reached 20000\n"_s }, "Unknown" },
        { "50000 raw hours", { { .name = "Power-On Hours", .raw = "C350" } }, 94,
            { u"***This drive is getting old, the Power-On Hours has reached 50000\n"_s }, "Unknown" },
        { "only the last four raw digits count", { { .name = "Power-On Hours", .raw = "12344E20" } }, 97,
            { u"***This drive is getting old, the Power-On Hours has reached 20000\n"_s }, "Unknown" },
        { "power on hours are judged on the value",
            { { .name = "Power On Hours", .value = "20000", .worst = "20000", .raw = "0" } }, 97,
            { u"***This drive is getting old, the Power On Hours has reached 20000\n"_s }, "Unknown" },
        { "power on hours ignore the raw number",
            { { .name = "Power On Hours", .value = "5", .worst = "5", .raw = "4E20" } }, 100, {}, "Unknown" },
        { "power-on hours on the value, 15000", { { .name = "Power-on Hours", .value = "15000", .worst = "15000" } },
            98.5, { u"**This drive is getting old, the Power-on Hours has reached 15000\n"_s }, "Unknown" },
    });
}

// L in the labels is (value - threshold) / (worst - threshold) × 100. With value 50, worst 100 and
// threshold 60 that is -10 / 40 × 100 = -25; with value 70 and threshold 50 it is 20 / 50 × 100 =
// 40. When value equals worst the rule is skipped altogether: no deduction, no line and no type,
// as the Write Error Rate and Bad Block Count cases show.
TEST(HealthSecondGroup, RulesApplyOnlyWhenValueDiffersFromWorst)
{
    // The division is done in floating point, so worst equal to threshold gives an infinity
    // instead of a crash. Number of CRC Error gets 40 / 0, an infinite deduction, and ends at 1;
    // Spin Retry Count gets -5 / 0, a negative one, and ends at 100. A negative L deducted by Spin
    // Retry Count raises the health in the same way, and the upper limit takes the gain back while
    // the issue line remains.
    const char *const unknown = "Unknown";
    // Bad Block Count deducts L itself: 90 / 88 × 100 is about 102.3, so the health ends at 1.
    // Available Reserve Space deducts 100 minus the raw number, 100 - 30 = 70 for "1E". Remaining
    // Life Percentage has a rule in both groups: the first deducts 100 - 90 = 10, then L = 50
    // takes its place, so the health is 50 and not 40, while the issue line appears twice. Most of
    // these rules tell the type even when they deduct nothing; Read Error Rate tells none.
    runCases({
        { "write error rate at its worst tells nothing",
            { { .name = "Write Error Rate", .value = "50", .worst = "50", .threshold = "60" } }, 100, {}, unknown },
        { "write error rate below threshold",
            { { .name = "Write Error Rate", .value = "50", .worst = "100", .threshold = "60" } }, 50,
            { plain("Write Error Rate") }, "HDD" },
        { "write error rate at threshold (L = 0)",
            { { .name = "Write Error Rate", .value = "50", .worst = "100", .threshold = "50" } }, 50,
            { plain("Write Error Rate") }, "HDD" },
        { "write error rate above threshold",
            { { .name = "Write Error Rate", .value = "90", .worst = "100", .threshold = "50" } }, 100, {}, "HDD" },
        { "spin up time below threshold",
            { { .name = "Spin Up Time", .value = "50", .worst = "100", .threshold = "60" } }, 80,
            { plain("Spin Up Time") }, "HDD" },
        { "spin retry count L = -25 raises the health, capped",
            { { .name = "Spin Retry Count", .value = "50", .worst = "100", .threshold = "60" } }, 100,
            { plain("Spin Retry Count") }, "HDD" },
        { "spin retry count L = 10",
            { { .name = "Spin Retry Count", .value = "64", .worst = "100", .threshold = "60" } }, 99,
            { plain("Spin Retry Count") }, "HDD" },
        { "spin retry count L = 25",
            { { .name = "Spin Retry Count", .value = "70", .worst = "100", .threshold = "60" } }, 100, {}, "HDD" },
        { "spin retry count with worst equal to threshold (L = -infinity)",
            { { .name = "Spin Retry Count", .value = "5", .worst = "10", .threshold = "10" } }, 100,
            { plain("Spin Retry Count") }, "HDD" },
        { "seek error rate L = -20",
            { { .name = "Seek Error Rate", .value = "40", .worst = "100", .threshold = "50" } }, 90,
            { plain("Seek Error Rate") }, "HDD" },
        { "seek error rate L = 20", { { .name = "Seek Error Rate", .value = "60", .worst = "100", .threshold = "50" } },
            100, {}, "HDD" },
        { "spin-up time L = 40", { { .name = "Spin-Up Time", .value = "70", .worst = "100", .threshold = "50" } }, 96,
            { plain("Spin-Up Time") }, "HDD" },
        { "spin-up time L = 60", { { .name = "Spin-Up Time", .value = "80", .worst = "100", .threshold = "50" } }, 100,
            {}, "HDD" },
        { "available reserve space below threshold deducts 100 - raw",
            { { .name = "Available Reserve Space", .value = "5", .worst = "100", .threshold = "10", .raw = "1E" } }, 30,
            { plain("Available Reserve Space") }, "HDD" },
        { "available reserve space above threshold",
            { { .name = "Available Reserve Space", .value = "20", .worst = "100", .threshold = "10", .raw = "1E" } },
            100, {}, "HDD" },
        { "end-to-end error count below threshold",
            { { .name = "End-to-End Error Count", .value = "5", .worst = "100", .threshold = "10" } }, 99.95,
            { plain("End-to-End Error Count") }, "HDD" },
        { "end-to-end error below threshold",
            { { .name = "End-to-End Error", .value = "5", .worst = "100", .threshold = "10" } }, 99.95,
            { plain("End-to-End Error") }, "HDD" },
        { "end-to-end error at threshold",
            { { .name = "End-to-End Error", .value = "10", .worst = "100", .threshold = "10" } }, 100, {}, "HDD" },
        { "bad block count deducts L itself",
            { { .name = "Bad Block Count", .value = "100", .worst = "98", .threshold = "10" } }, 1,
            { plain("Bad Block Count") }, "Sata SSD" },
        { "bad block count at its worst",
            { { .name = "Bad Block Count", .value = "98", .worst = "98", .threshold = "10" } }, 100, {}, unknown },
        { "valid spare blocks L = 50",
            { { .name = "Number of Valid Spare Blocks", .value = "50", .worst = "100", .threshold = "0" } }, 50,
            { plain("Number of Valid Spare Blocks") }, "Sata SSD" },
        { "super cap status L = 50",
            { { .name = "Super cap Status", .value = "50", .worst = "100", .threshold = "0" } }, 50,
            { plain("Super cap Status") }, "Sata SSD" },
        { "CRC errors with worst equal to threshold (L = infinity)",
            { { .name = "Number of CRC Error", .value = "50", .worst = "10", .threshold = "10" } }, 1,
            { plain("Number of CRC Error") }, "Sata SSD" },
        { "read error rate below threshold tells no type",
            { { .name = "Read Error Rate", .value = "5", .worst = "100", .threshold = "10" } }, 99.95,
            { plain("Read Error Rate") }, unknown },
        { "read error rate above threshold",
            { { .name = "Read Error Rate", .value = "20", .worst = "100", .threshold = "10" } }, 100, {}, unknown },
        { "remaining life percentage: L replaces the first deduction, both lines stay",
            { { .name = "Remaining Life Percentage", .value = "50", .worst = "100", .threshold = "0", .raw = "5A" } },
            50, { plain("Remaining Life Percentage"), plain("Remaining Life Percentage") }, "Sata SSD" },
    });
}

TEST(HealthSummary, NoIssuesText)
{
    // An empty map is valid input: it gives full health, and the type is the one passed in.
    const HealthResult result = calculateHealth(AttributeMap(), u"HDD"_s);
    EXPECT_EQ(result.health, 100.0);
    // Written out in full instead of through summaryOf, so a mistake in the shared constants would
    // show here.
    EXPECT_EQ(result.issues,
        u"There are no issues with your drive. The drive is in perfect health. Always be sure to back up your data "
        u"regardless of the displayed Hard drive health"_s);
    EXPECT_EQ(result.type, u"HDD"_s);
}

TEST(HealthSummary, IssuesAreListedInBracketsWithTheirLineBreaks)
{
    // The deductions add up, 3 for the warning and 100 - 90 = 10 for the wear, and the lines
    // follow the order of the map.
    const HealthResult result = calculateHealth(mapOf({ { .name = "Critical Warning", .value = "3" },
        { .name = "Wear Leveling Count", .value = "90", .worst = "90" } }));
    EXPECT_EQ(result.health, 87.0);
    EXPECT_EQ(result.issues,
        u"There are some issues with your hard drive. Be sure to check in with your local technician with this drive\n"
        u"\nThe issues listed with a * are critical and should be addressed.\n\nHere are the list of issues:\n\n"
        u"[***Critical Warning is having an Issue\n, Wear Leveling Count is having an Issue\n]"_s);
}

TEST(HealthSummary, DeductionsBeyond99GiveOne)
{
    // 50 and 60 add up to 110, which would leave -10; the health stops at 1 and never reaches 0.
    const HealthResult result = calculateHealth(mapOf({ { .name = "Wear Leveling Count", .value = "50", .worst = "50" },
        { .name = "Available Spare", .value = "40", .worst = "40" } }));
    EXPECT_EQ(result.health, 1.0);
}

TEST(HealthDriveType, NeverComesFromAnotherDrive)
{
    // An NVMe drive first, then one whose attributes tell nothing: the second stays Unknown.
    EXPECT_EQ(
        calculateHealth(mapOf({ { .name = "Percentage Used", .value = "0", .worst = "0" } })).type, u"Nvme SSD"_s);
    // Zero hours fire no rule. A type remembered from the previous call would appear here as "Nvme
    // SSD".
    EXPECT_EQ(calculateHealth(mapOf({ { .name = "Power-On Hours", .raw = "0" } })).type, u"Unknown"_s);
}

TEST(HealthDriveType, TheDrivesOwnKindWinsOverItsAttributes)
{
    const AttributeMap nvmeTelling = mapOf({ { .name = "Available Spare" } });
    // Available Spare alone would say "Nvme SSD"; the kind passed in as the second argument
    // overrides it.
    EXPECT_EQ(calculateHealth(nvmeTelling, u"Sata SSD"_s).type, u"Sata SSD"_s);
    // An empty kind counts as not given, so the attributes decide again.
    EXPECT_EQ(calculateHealth(nvmeTelling, QString()).type, u"Nvme SSD"_s);
}

// Each telling attribute overwrites the type set before it. The same three attributes in three
// orders give three types, so the order in which a map is filled is part of the result.
TEST(HealthDriveType, TheLastTellingAttributeInMapOrderWins)
{
    const Attr nvme { .name = "Available Spare" };
    // A count of 0 deducts nothing but still tells "SSD".
    const Attr ssd { .name = "Grown Bad Blocks", .raw = "0" };
    // Value and worst must differ here, otherwise the rule is skipped and this attribute tells no
    // type.
    const Attr hdd { .name = "Write Error Rate", .value = "100", .worst = "90", .threshold = "0" };
    EXPECT_EQ(calculateHealth(mapOf({ nvme, ssd, hdd })).type, u"HDD"_s);
    EXPECT_EQ(calculateHealth(mapOf({ hdd, ssd, nvme })).type, u"Nvme SSD"_s);
    EXPECT_EQ(calculateHealth(mapOf({ hdd, nvme, ssd })).type, u"SSD"_s);
}

// A raw text these rules cannot read as a hexadecimal number raises HealthEvaluationError, so the
// caller gets no health at all rather than one that takes the number for 0. An empty text fails as
// well, and so does "12:34", whose last four characters still hold the colon.
TEST(HealthErrors, RulesThatNeedTheShortRawNumberFailWithoutIt)
{
    // Vendor Specific needs id 231 and SSD Life Left needs value 100 to get as far as the raw
    // number; with other settings they would not fail.
    const std::vector<Attr> failing {
        { .name = "Current Pending Sector Count", .raw = "" },
        { .name = "Reallocation Event Count", .raw = "zz" },
        { .name = "Power-On Hours", .raw = "12:34" },
        { .name = "Power on Hours", .raw = "x" },
        { .name = "Power-on Count", .raw = "x" },
        { .name = "Grown Bad Blocks", .raw = "x" },
        { .name = "Reallocated Sectors Count", .raw = "x" },
        { .name = "Reallocated Sector Count", .raw = "x" },
        { .name = "SSD Wear Indicator", .raw = "x" },
        { .name = "Remaining Life Percentage", .raw = "x" },
        { .name = "Remain Life", .raw = "x" },
        { .name = "Vendor Specific", .raw = "x", .id = "231" },
        { .name = "SSD Life Left", .value = "100", .raw = "x" },
    };
    for (const Attr &attr : failing) {
        SCOPED_TRACE(attr.name);
        // Each attribute is evaluated in a map of its own, so one that throws cannot hide another
        // that does not.
        EXPECT_THROW(calculateHealth(mapOf({ attr })), HealthEvaluationError);
    }

    // The counterpart: these give a result despite the same raw text. Id 230 has no rule, SSD Life
    // Left at 90 and Power On Hours are judged on their value, and the last two accept a raw text
    // that is not a number.
    const std::vector<Attr> judged {
        { .name = "Vendor Specific", .raw = "x", .id = "230" },
        { .name = "SSD Life Left", .value = "90", .worst = "90", .raw = "x" },
        { .name = "Power On Hours", .raw = "x" },
        { .name = "Media Wearout Indicator", .raw = "x" },
        { .name = "Program Fail Count (Total)", .raw = "x" },
    };
    for (const Attr &attr : judged) {
        SCOPED_TRACE(attr.name);
        EXPECT_NO_THROW(calculateHealth(mapOf({ attr })));
    }
}

TEST(HealthEvaluatedNames, FortySevenInLookupOrder)
{
    const QStringList &names = evaluatedNames();
    // Stops the test on a wrong size, since the fixed positions below would reach past the end of
    // a shorter list.
    ASSERT_EQ(names.size(), 47);
    EXPECT_EQ(names.first(), u"Read Error Rate"_s);
    // An attribute id among the names, the same one the Vendor Specific rule asks for.
    EXPECT_EQ(names.at(4), u"231"_s);
    EXPECT_EQ(names.at(9), u"Power-On Hours"_s);
    EXPECT_EQ(names.at(34), u"Critical Warning"_s);
    EXPECT_EQ(names.last(), u"Media Wearout Indicator"_s);
    // Two names are listed twice, so 47 entries hold 45 different names. Removing the duplicates
    // would shift the positions checked above.
    EXPECT_EQ(names.count(u"Critical Warning"_s), 2);
    EXPECT_EQ(names.count(u"Power on Hours"_s), 2);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 45);
}

// healthText writes the fewest digits that read back as the same double, always with a decimal
// point: 100 becomes "100.0", not "100".
TEST(HealthText, ShortestRoundTripWithAPoint)
{
    // The health is formatted as given, without limiting, so a negative number is valid here. In
    // 100 - 9000 / 88 the subtraction loses low bits, and the text shows it: it ends in 2663 where
    // exact arithmetic would go on with 2727.
    const struct {
        double health;
        const char *text;
    } cases[] = {
        { 100.0, "100.0" },
        { 1.0, "1.0" },
        { 87.5, "87.5" },
        { 99.95, "99.95" },
        { 100 - 19999.0 / 10000, "98.0001" },
        { 100 - 3.0 * 10001 / 1000, "69.997" },
        { 100 - 9000.0 / 88, "-2.2727272727272663" },
        { 1.0 / 3, "0.3333333333333333" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = healthText(c.health);
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        // An exact comparison on purpose: a text rounded to fewer digits would read back as a
        // neighbouring double and fail.
        EXPECT_EQ(text.toDouble(), c.health);
    }
}

} // namespace
