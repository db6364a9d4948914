/*
 * Tests the path from a drive's attribute columns to its verdict: attributes are looked up by name
 * or id, collected in an ordered map, and then read for temperature and health. Order matters
 * throughout, because the map remembers where a key was first inserted and the temperature comes
 * from the last matching name. Raw values are hexadecimal text, so the conversion helpers are
 * tested on their own too. The final test runs the whole chain on one drive built from the same
 * kind of rows.
 */
#include "drives/drive_data.h"
#include "drives/drive_evaluation.h"
#include "drives/hex.h"
#include "drives/temperature.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace Qt::Literals::StringLiterals;

// One attribute as a row. The drive itself keeps no rows but six parallel lists.
struct Column {
    const char *name;
    int value;
    int id;
    int worst;
    int threshold;
    const char *raw;
};

// Index i must mean the same attribute in all six lists, so each row is appended to every list in
// one step and the lengths stay equal.
DriveData driveOf(const std::vector<Column> &columns)
{
    DriveData drive;
    drive.description = u"0:Test Disk:500 GB:C:[100/465 GB]"_s;
    for (const Column &c : columns) {
        drive.attributeNames.append(QString::fromUtf8(c.name));
        drive.values.append(c.value);
        drive.ids.append(c.id);
        drive.worstValues.append(c.worst);
        drive.thresholds.append(c.threshold);
        drive.rawValues.append(QString::fromUtf8(c.raw));
    }
    return drive;
}

// Returns the keys in the map's own order. Comparing the list therefore checks the order of the
// entries as well as their presence.
QStringList keysOf(const AttributeMap &map)
{
    QStringList keys;
    for (const auto &[key, entry] : map)
        keys.append(key);
    return keys;
}

class FindAttributesTest : public ::testing::Test {
protected:
    // Two rows share the name "Temperature" but differ in id and raw value, so a test can tell
    // which of them was picked.
    const DriveData drive = driveOf({
        { "Raw Read Error Rate", 100, 1, 100, 50, "0" },
        { "Critical Warning", 0, 1000, 0, 0, "0" },
        { "SSD Life Left", 98, 231, 97, 10, "62" },
        { "Temperature", 65, 194, 40, 0, "23" },
        { "Temperature", 70, 195, 41, 0, "99" },
        { "Power-On Hours", 99, 9, 99, 0, "4E20" },
    });
};

TEST_F(FindAttributesTest, ADigitsOnlyNameFindsTheIdAndFilesItUnderTheDrivesName)
{
    const AttributeMap map = drive.findAttributes({ u"231"_s });
    ASSERT_EQ(keysOf(map), QStringList { u"SSD Life Left"_s });
    // The numeric columns become decimal text, while the raw value stays in its hexadecimal form:
    // "62" is not converted here.
    EXPECT_EQ(*map.find(u"SSD Life Left"_s),
        (AttributeEntry { u"SSD Life Left"_s, u"98"_s, u"231"_s, u"97"_s, u"10"_s, u"62"_s }));
}

TEST_F(FindAttributesTest, IdLookupTakesTheFirstIndexWithThatId)
{
    // Ids are compared as numbers, so "0009" finds id 9. The unknown id 4242 adds nothing and
    // raises no error.
    const AttributeMap map = drive.findAttributes({ u"1"_s, u"0009"_s, u"4242"_s });
    EXPECT_EQ(keysOf(map), QStringList({ u"Raw Read Error Rate"_s, u"Power-On Hours"_s }));
}

TEST_F(FindAttributesTest, TheFirstOfTwoAttributesWithOneNameIsUsed)
{
    const AttributeMap map = drive.findAttributes({ u"Temperature"_s });
    ASSERT_EQ(map.size(), 1);
    EXPECT_EQ(map.find(u"Temperature"_s)->id, u"194"_s);
    EXPECT_EQ(map.find(u"Temperature"_s)->raw, u"23"_s);
}

TEST_F(FindAttributesTest, RepeatedHitsKeepTheFirstPlace)
{
    // "231" and "SSD Life Left" lead to the same attribute and share one key, so five requests
    // leave three entries, each at the place of its first hit.
    const AttributeMap map = drive.findAttributes(
        { u"Critical Warning"_s, u"Power-On Hours"_s, u"231"_s, u"Critical Warning"_s, u"SSD Life Left"_s });
    EXPECT_EQ(keysOf(map), QStringList({ u"Critical Warning"_s, u"Power-On Hours"_s, u"SSD Life Left"_s }));
}

TEST_F(FindAttributesTest, NamesMatchExactlyAndMissingOnesAreSkipped)
{
    // A different case or a trailing blank is already a miss, and a miss leaves no empty entry
    // behind.
    EXPECT_TRUE(drive.findAttributes({ u"temperature"_s, u"Power-On Hours "_s, u"Absent"_s, u""_s }).isEmpty());
    EXPECT_EQ(drive.findAttributes({ u"Absent"_s, u"Power-On Hours"_s }).size(), 1);
}

TEST(AttributeMapTest, AnExistingKeyKeepsItsPlaceAndTakesTheNewEntry)
{
    AttributeMap map;
    map.insertOrAssign(u"A"_s, AttributeEntry { .name = u"A"_s, .value = u"1"_s });
    map.insertOrAssign(u"B"_s, AttributeEntry { .name = u"B"_s, .value = u"2"_s });
    map.insertOrAssign(u"A"_s, AttributeEntry { .name = u"A"_s, .value = u"3"_s });
    EXPECT_EQ(keysOf(map), QStringList({ u"A"_s, u"B"_s }));
    EXPECT_EQ(map.find(u"A"_s)->value, u"3"_s);
    // A missing key gives a null pointer, so a caller has to check before reading through it.
    EXPECT_EQ(map.find(u"C"_s), nullptr);
}

TEST(CalculateTemp, ReadsTheLastTemperatureName)
{
    // Composite temperatures are read from the value and the others from the raw text. For
    // "1A2B3C" only 2B3C counts, which is 11068. Composite 308 gives 35 and its raw FFFF is
    // ignored. Unreadable text counts as 0, which makes -273 for a composite, while no temperature
    // name at all gives an empty text.
    const struct {
        const char *label;
        // A vector of pairs, since the order of insertion decides which temperature wins.
        std::vector<std::pair<const char *, AttributeEntry>> entries;
        const char *expected;
    } cases[] = {
        { "only the last four raw digits", { { "Temperature", { .raw = u"1A2B3C"_s } } }, "11068" },
        { "raw 23", { { "Temperature", { .raw = u"23"_s } } }, "35" },
        { "disk temperature", { { "Disk Temperature", { .raw = u"2A"_s } } }, "42" },
        { "composite in kelvin", { { "Composite Temperature", { .value = u"308"_s, .raw = u"FFFF"_s } } }, "35" },
        { "composite 0", { { "Composite Temperature", { .value = u"0"_s } } }, "-273" },
        { "composite 273 rounds to 0", { { "Composite Temperature", { .value = u"273"_s } } }, "0" },
        { "composite that is not an integer", { { "Composite Temperature", { .value = u"x"_s } } }, "-273" },
        { "raw that is not hexadecimal", { { "Temperature", { .raw = u"n/a"_s } } }, "0" },
        { "airflow after temperature wins",
            { { "Temperature", { .raw = u"23"_s } }, { "Airflow Temperature", { .raw = u"28"_s } } }, "40" },
        { "temperature after composite wins",
            { { "Composite Temperature", { .value = u"308"_s } }, { "Temperature", { .raw = u"1E"_s } } }, "30" },
        { "no temperature name", { { "Power-On Hours", { .value = u"308"_s, .raw = u"23"_s } } }, "" },
        { "empty map", {}, "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        AttributeMap map;
        for (const auto &[key, entry] : c.entries)
            map.insertOrAssign(QString::fromUtf8(key), entry);
        EXPECT_EQ(calculateTemp(map), QString::fromUtf8(c.expected));
    }
}

TEST(CalculateTemp, LookupOrderMakesAirflowWinOverTemperature)
{
    EXPECT_EQ(temperatureNames(),
        QStringList({ u"Temperature"_s, u"Disk Temperature"_s, u"Composite Temperature"_s, u"Airflow Temperature"_s }));
    // The drive lists airflow first, but the map follows the order of the requested names, where
    // airflow is last. The result is therefore 1F, or 31, and not 23, or 35.
    const DriveData drive
        = driveOf({ { "Airflow Temperature", 60, 190, 50, 0, "1F" }, { "Temperature", 65, 194, 40, 0, "23" } });
    EXPECT_EQ(calculateTemp(drive.findAttributes(temperatureNames())), u"31"_s);
}

TEST(HexToDecimal, WholeText)
{
    // An empty optional means the text was refused, which differs from a valid 0. Seventeen digits
    // starting with 1 exceed 64 bits and are refused as a whole, though their last four still read
    // 0. Leading zeros do no harm, and a bad character matters to the second function only within
    // the last four: "XY1234" passes, "12X4" does not.
    const struct {
        const char *text;
        std::optional<quint64> whole;
        std::optional<quint64> lastFour;
    } cases[] = {
        { "1A2B3C", 0x1A2B3C, 0x2B3C },
        { "23", 0x23, 0x23 },
        { "ff", 0xFF, 0xFF },
        { "FFFF", 0xFFFF, 0xFFFF },
        { "10000", 0x10000, 0 },
        { "FFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFF, 0xFFFF },
        { "00000000000000000001", 1, 1 },
        { "10000000000000000", std::nullopt, 0 },
        { "XY1234", std::nullopt, 0x1234 },
        { "12X4", std::nullopt, std::nullopt },
        { "0x1F", std::nullopt, std::nullopt },
        { " 1F", std::nullopt, std::nullopt },
        { "-1", std::nullopt, std::nullopt },
        { "", std::nullopt, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hexToDecimal(QString::fromLatin1(c.text)), c.whole);
        EXPECT_EQ(hexToDecimal2(QString::fromLatin1(c.text)), c.lastFour);
    }
}

TEST(EvaluateDrive, LooksUpJudgesAndReadsTheTemperature)
{
    const DriveData drive = driveOf({
        { "Temperature", 65, 194, 40, 0, "23" },
        { "Power-On Hours", 99, 9, 99, 0, "4E20" },
        { "SSD Life Left", 90, 231, 90, 10, "5A" },
        { "Airflow Temperature", 60, 190, 50, 0, "1F" },
    });
    const DriveEvaluation evaluation = evaluateDrive(drive);
    // The order is that of the health lookup and not of the drive, which lists the hours first.
    // The temperature attributes are left out of this map.
    EXPECT_EQ(keysOf(evaluation.attributes), QStringList({ u"SSD Life Left"_s, u"Power-On Hours"_s }));
    // 100 - 10 - 3 = 87.
    EXPECT_DOUBLE_EQ(evaluation.health.health, 87.0); // 10 for life left, 3 for 20000 hours
    EXPECT_EQ(evaluation.health.type, u"Sata SSD"_s);
    EXPECT_EQ(evaluation.temperature, u"31"_s);
}

} // namespace
