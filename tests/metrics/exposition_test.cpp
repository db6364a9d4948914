/*
 * Checks the Prometheus text built from drive readings, from the small helpers for text, numbers
 * and label values up to whole expositions. The drive tests start from the same hand-made reading,
 * change a copy of it, and search the resulting text or split it into lines to count samples by
 * metric name. One test goes the other way and reads a sleeping drive's samples back out of an
 * earlier text. No drive, file or process is involved, so each result depends on the values set in
 * the test alone.
 */
#include "metrics/drive_metrics.h"
#include "metrics/exposition_text.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

// Cuts the text at its line feeds. The one that ends the text adds no empty entry, so "a\nb\n"
// gives two lines, while an empty line in the middle is kept.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> result;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // On a last line without a line feed, end is npos, and npos - start is still more than
        // what is left, so substr stops at the end of the text.
        result.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return result;
}

// The metric name of a sample line.
std::string nameOf(const std::string &line)
{
    // The name ends at the brace or at the space, whichever comes first, so this also works on a
    // sample without labels and on a HELP or TYPE line once its prefix is cut off.
    return line.substr(0, line.find_first_of("{ "));
}

TEST(ValidUtf8, KeepsWellFormedTextAndReplacesEveryBadSequence)
{
    const std::string replacement = "\xEF\xBF\xBD";
    // Two inputs are written as split literals because a hex escape swallows the hex digits after
    // it: "\xFFB" would be one escape, not the byte FF and a B. The number of replacements follows
    // how far a sequence could still be valid. 80 may not follow E0, so E0, 80 and AF are each bad
    // on their own and give three, while E2 82 is a proper beginning cut short and gives one. The
    // text with a zero byte needs its length, or it would end at the A.
    const std::pair<std::string, std::string> cases[] = {
        { "ST3000DM001", "ST3000DM001" },
        { "r\xC3\xA9v \xE2\x82\xAC \xF0\x9F\x92\xBE", "r\xC3\xA9v \xE2\x82\xAC \xF0\x9F\x92\xBE" },
        { "A\xFF"
          "B",
            "A" + replacement + "B" }, // a byte that is never UTF-8
        { "A\xC3", "A" + replacement }, // cut short at the end
        { "\xC0\xAF", replacement + replacement }, // overlong form of '/'
        { "\xE0\x80\xAF", replacement + replacement + replacement }, // overlong, three bytes
        { "\xED\xA0\x80", replacement + replacement + replacement }, // a surrogate
        { "\xF4\x90\x80\x80", replacement + replacement + replacement + replacement }, // past U+10FFFF
        { "\xE2\x82"
          "A",
            replacement + "A" }, // maximal subpart: one replacement for two bytes
        { "\x80\x80", replacement + replacement }, // lone continuation bytes
        { std::string("A\0B", 3), std::string("A\0B", 3) },
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(metrics::validUtf8(input), expected) << input;
}

TEST(EscapeLabelValue, EscapesBackslashQuoteAndLineFeedOnly)
{
    // The expected texts are escaped once for the label and once more for C++. The fifth input is
    // three characters, a backslash, a quote and a line feed, and must come out as six. A tab
    // passes unchanged, and a bad byte is replaced just as validUtf8 does it.
    const std::pair<std::string, std::string> cases[] = {
        { "plain", "plain" },
        { "a\\b", "a\\\\b" },
        { "say \"hi\"", "say \\\"hi\\\"" },
        { "two\nlines", "two\\nlines" },
        { "\\\"\n", "\\\\\\\"\\n" },
        { "tab\there", "tab\there" },
        { "bad\xFF", "bad\xEF\xBF\xBD" },
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(metrics::escapeLabelValue(input), expected) << input;
}

TEST(SampleValue, WritesTheShortestDecimalAndTheSpecialValues)
{
    // The shortest text that reads back as the same double is wanted. The time stamp shows why:
    // six significant digits would turn 1797331461.097 into 1.79733e+09 and lose the seconds. NaN,
    // +Inf and -Inf are the spellings the exposition format knows.
    const std::pair<double, std::string> cases[] = {
        { 1, "1" },
        { 100, "100" },
        { 94.9214, "94.9214" },
        { 0.1, "0.1" },
        { -3.5, "-3.5" },
        { 1797331461.097, "1797331461.097" },
        { 1e300, "1e+300" },
        { std::numeric_limits<double>::quiet_NaN(), "NaN" },
        { std::numeric_limits<double>::infinity(), "+Inf" },
        { -std::numeric_limits<double>::infinity(), "-Inf" },
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(metrics::sampleValue(input), expected) << input;
}

TEST(HexNumber, ReadsAnyLengthAndRefusesTheRest)
{
    EXPECT_EQ(metrics::hexNumber("0"), 0.0);
    // 2 * 256 + 9 * 16 + 12 = 668.
    EXPECT_EQ(metrics::hexNumber("29C"), 668.0);
    EXPECT_EQ(metrics::hexNumber("ff"), 255.0);
    EXPECT_EQ(metrics::hexNumber("FFFFFFFFFFFF"), 281474976710655.0);
    // A 1 and 32 zeros is 16^32 = 2^128. No 64-bit integer holds it, but a power of two is exact
    // in a double, so the comparison can be exact too.
    EXPECT_EQ(metrics::hexNumber("100000000000000000000000000000000"), 0x1p128); // NVMe's 128-bit counters
    // Empty text is no number, not 0, so a missing raw text cannot pass for a count of zero.
    EXPECT_EQ(metrics::hexNumber(""), std::nullopt);
    EXPECT_EQ(metrics::hexNumber("12 34"), std::nullopt);
    // The prefix and the sign are refused here although strtod would accept both.
    EXPECT_EQ(metrics::hexNumber("0x12"), std::nullopt);
    EXPECT_EQ(metrics::hexNumber("-1"), std::nullopt);
}

// The drive the exposition tests start from. Device, firmware, capacity and the dashboard figures
// are left unset, so their labels and families are missing from its text. Other tests reach its
// attributes by position, id 5 through front() and id 197 through at(1), so their order matters.
metrics::DriveMetrics seagate()
{
    metrics::DriveMetrics drive { .disk = "0",
        .serial = "Z501MAQ5",
        .model = "ST3000DM001-1ER166",
        .type = "HDD",
        .size = "3001 GB",
        .healthPercent = 1,
        .temperatureCelsius = 37,
        .smartFailed = false };
    drive.attributes.push_back(
        { .id = 5, .name = "Reallocated Sectors Count", .value = 100, .worst = 100, .threshold = 10, .raw = 0 });
    drive.attributes.push_back(
        { .id = 197, .name = "Current Pending Sector Count", .value = 69, .worst = 69, .threshold = 0, .raw = 668 });
    return drive;
}

TEST(Exposition, OneDriveGivesEveryFamilyWithHelpAndType)
{
    // Comparing the whole text pins what a search would miss: the order of the families and
    // labels, and that the samples of a family stand together below its HELP and TYPE lines. The
    // half second in the time stamp must survive as well.
    const std::string text = metrics::exposition({ seagate() }, { .success = true, .timestampSeconds = 1700000000.5 });
    // The raw string opens right after its parenthesis, so there is no leading line feed, and it
    // closes after the last one, which the text must end with. Health 1 appears twice, as 1
    // percent and as the ratio 0.01.
    const std::string expected
        = R"(# HELP zovrek_drive_info Drive identity: model, serial number, drive type, size and firmware (always 1).
# TYPE zovrek_drive_info gauge
zovrek_drive_info{disk="0",serial="Z501MAQ5",model="ST3000DM001-1ER166",type="HDD",size="3001 GB"} 1
# HELP zovrek_drive_active 1 when the drive was read in this collection, 0 when it slept and its last reading is shown.
# TYPE zovrek_drive_active gauge
zovrek_drive_active{disk="0",serial="Z501MAQ5"} 1
# HELP zovrek_drive_health_percent Health figure of the drive, 1 to 100.
# TYPE zovrek_drive_health_percent gauge
zovrek_drive_health_percent{disk="0",serial="Z501MAQ5"} 1
# HELP zovrek_drive_health_ratio Health figure of the drive as a ratio, 0.01 to 1.
# TYPE zovrek_drive_health_ratio gauge
zovrek_drive_health_ratio{disk="0",serial="Z501MAQ5"} 0.01
# HELP zovrek_drive_temperature_celsius Temperature the drive reports.
# TYPE zovrek_drive_temperature_celsius gauge
zovrek_drive_temperature_celsius{disk="0",serial="Z501MAQ5"} 37
# HELP zovrek_drive_smart_failed The drive's own S.M.A.R.T. verdict: 1 when it reports itself failing, 0 when it passes.
# TYPE zovrek_drive_smart_failed gauge
zovrek_drive_smart_failed{disk="0",serial="Z501MAQ5"} 0
# HELP zovrek_drive_attribute_value Normalized value of a S.M.A.R.T. attribute.
# TYPE zovrek_drive_attribute_value gauge
zovrek_drive_attribute_value{disk="0",serial="Z501MAQ5",id="5",name="Reallocated Sectors Count"} 100
zovrek_drive_attribute_value{disk="0",serial="Z501MAQ5",id="197",name="Current Pending Sector Count"} 69
# HELP zovrek_drive_attribute_worst Worst normalized value of a S.M.A.R.T. attribute the drive recorded.
# TYPE zovrek_drive_attribute_worst gauge
zovrek_drive_attribute_worst{disk="0",serial="Z501MAQ5",id="5",name="Reallocated Sectors Count"} 100
zovrek_drive_attribute_worst{disk="0",serial="Z501MAQ5",id="197",name="Current Pending Sector Count"} 69
# HELP zovrek_drive_attribute_threshold Failure threshold of a S.M.A.R.T. attribute's normalized value.
# TYPE zovrek_drive_attribute_threshold gauge
zovrek_drive_attribute_threshold{disk="0",serial="Z501MAQ5",id="5",name="Reallocated Sectors Count"} 10
zovrek_drive_attribute_threshold{disk="0",serial="Z501MAQ5",id="197",name="Current Pending Sector Count"} 0
# HELP zovrek_drive_attribute_raw Raw value of a S.M.A.R.T. attribute.
# TYPE zovrek_drive_attribute_raw gauge
zovrek_drive_attribute_raw{disk="0",serial="Z501MAQ5",id="5",name="Reallocated Sectors Count"} 0
zovrek_drive_attribute_raw{disk="0",serial="Z501MAQ5",id="197",name="Current Pending Sector Count"} 668
# HELP zovrek_collect_success 1 when this collection read the drives, 0 when it failed.
# TYPE zovrek_collect_success gauge
zovrek_collect_success 1
# HELP zovrek_collect_timestamp_seconds Unix time of this collection.
# TYPE zovrek_collect_timestamp_seconds gauge
zovrek_collect_timestamp_seconds 1700000000.5
)";
    EXPECT_EQ(text, expected);
}

TEST(Exposition, NoDrivesGivesTheCollectMetricsAlone)
{
    for (const bool success : { true, false }) {
        // A failed collection still gives both samples, with 0 in place of 1, so a failure can be
        // told from a missing exposition.
        const std::string text = metrics::exposition({}, { .success = success, .timestampSeconds = 42 });
        EXPECT_EQ(text,
            "# HELP zovrek_collect_success 1 when this collection read the drives, 0 when it failed.\n"
            "# TYPE zovrek_collect_success gauge\n"
            "zovrek_collect_success "
                + std::string(success ? "1" : "0")
                + "\n"
                  "# HELP zovrek_collect_timestamp_seconds Unix time of this collection.\n"
                  "# TYPE zovrek_collect_timestamp_seconds gauge\n"
                  "zovrek_collect_timestamp_seconds 42\n");
    }
}

// A disk whose S.M.A.R.T. data cannot be read: known by its info line, with no health,
// temperature, verdict or attribute sample, and its families still well formed.
TEST(Exposition, ADriveWithoutSmartDataHasItsInfoLineAndNoHealth)
{
    // The serial is empty and the device is not set, which the text treats differently: serial=""
    // stays on the line, while the device label is left out.
    const metrics::DriveMetrics virtualDisk {
        .disk = "1", .serial = "", .model = "QEMU HARDDISK", .type = "Unknown", .size = "32 GB"
    };
    const std::string text = metrics::exposition({ seagate(), virtualDisk }, { .success = true });
    // Counting the second disk's samples by name and comparing the whole map shows that it has
    // these two and no others, which searching for single names could not.
    std::map<std::string, int> samplesOfDisk1;
    for (const std::string &line : lines(text)) {
        if (line.find("disk=\"1\"") != std::string::npos)
            ++samplesOfDisk1[nameOf(line)];
    }
    EXPECT_EQ(
        samplesOfDisk1, (std::map<std::string, int> { { "zovrek_drive_info", 1 }, { "zovrek_drive_active", 1 } }));
    EXPECT_NE(text.find("zovrek_drive_info{disk=\"1\",serial=\"\",model=\"QEMU HARDDISK\",type=\"Unknown\","
                        "size=\"32 GB\"} 1\n"),
        std::string::npos);
    // The family is still there for the drive that has a health figure.
    EXPECT_NE(text.find("zovrek_drive_health_percent{disk=\"0\",serial=\"Z501MAQ5\"} 1\n"), std::string::npos);

    // Alone, it leaves out the families it has no sample in, HELP and TYPE included.
    const std::string alone = metrics::exposition({ virtualDisk }, { .success = true });
    // Searching for the bare name finds HELP and TYPE lines as well as samples, and the attribute
    // prefix in the next check covers the value, worst, threshold and raw families together.
    EXPECT_EQ(alone.find("zovrek_drive_health_percent"), std::string::npos);
    EXPECT_EQ(alone.find("zovrek_drive_attribute"), std::string::npos);
    EXPECT_NE(alone.find("# TYPE zovrek_drive_info gauge\n"), std::string::npos);
}

TEST(Exposition, EveryDriveSampleCarriesDiskAndSerialAndEveryFamilyOneHelpAndType)
{
    metrics::DriveMetrics second = seagate();
    // The disk and serial must differ from the first drive's, or the second drive's samples would
    // be repeated series and be left out.
    second.disk = "1";
    second.serial = "REDACTED";
    second.smartFailed = std::nullopt;
    second.attributes.at(1).raw = std::nullopt; // a raw text that is no number
    const std::string text = metrics::exposition({ seagate(), second }, { .success = true });
    std::map<std::string, int> helps;
    std::map<std::string, int> types;
    std::map<std::string, int> samples;
    for (const std::string &line : lines(text)) {
        if (line.rfind("# HELP ", 0) == 0) {
            // 7 is the length of "# HELP ", and "# TYPE " is just as long. What remains begins
            // with the metric name.
            ++helps[nameOf(line.substr(7))];
        } else if (line.rfind("# TYPE ", 0) == 0) {
            ++types[nameOf(line.substr(7))];
            // The type is the last word of the line, and the space before it is part of the
            // comparison.
            EXPECT_EQ(line.substr(line.rfind(' ')), " gauge") << line;
        } else {
            const std::string name = nameOf(line);
            ++samples[name];
            if (name.rfind("zovrek_drive_", 0) == 0) {
                // Position 0 means that disk is the first label, directly behind the brace.
                EXPECT_EQ(line.find(name + "{disk=\""), 0u) << line;
            }
            if (name.rfind("zovrek_drive_", 0) == 0) {
                EXPECT_NE(line.find("\",serial=\""), std::string::npos) << line;
            }
        }
    }
    // Ten drive families and the two of the collection. This has to be checked before the loop
    // below, since indexing the map adds an entry for a name it does not hold.
    EXPECT_EQ(helps.size(), 12u);
    for (const auto &[name, count] : samples) {
        // A family without a HELP line reads as 0 here and fails, as does one with two.
        EXPECT_EQ(helps[name], 1) << name;
        EXPECT_EQ(types[name], 1) << name;
    }
    EXPECT_EQ(samples["zovrek_drive_smart_failed"], 1) << "unknown verdicts are left out";
    // Two drives with two attributes each make four samples, less the one raw value taken away
    // above. The normalized values are untouched, so all four of those remain.
    EXPECT_EQ(samples["zovrek_drive_attribute_raw"], 3) << "a raw text that is no number is left out";
    EXPECT_EQ(samples["zovrek_drive_attribute_value"], 4);
}

// What a dashboard and the alert rules join on: the kernel's name on every drive sample, the
// firmware on the identity line, and NVMe health-log entries apart from the ATA attributes, so
// that a rule on ATA id 5 (reallocated sectors) never meets NVMe entry 5 (percentage used).
TEST(Exposition, NvmeEntriesHaveTheirOwnFamilyAndEveryDriveSampleItsDevice)
{
    metrics::DriveMetrics ata = seagate();
    ata.device = "sdb";
    ata.firmware = "CC26";
    // The figures are filled in by hand because exposition writes what it is given and derives
    // nothing: the plain Seagate reading has attribute 5, yet its full text holds no reallocated
    // sectors family.
    metrics::DriveMetrics nvme { .disk = "1",
        .serial = "S4EWNX0N",
        .device = "nvme0n1",
        .model = "Samsung SSD 970 EVO 500GB",
        .type = "NVMe SSD",
        .size = "500 GB",
        .healthPercent = 97,
        .active = false,
        .nvme = true,
        .capacityBytes = 500107862016,
        .mediaErrors = 8,
        .lifeUsedRatio = 0.05 };
    // The value is 0 and the raw is 5, so the sample expected below shows that an NVMe entry is
    // written with its raw number.
    nvme.attributes.push_back({ .id = 5, .name = "Percentage Used", .value = 0, .worst = 0, .threshold = 0, .raw = 5 });
    nvme.attributes.push_back(
        { .id = 14, .name = "Media and Data Integrity Errors", .value = 0, .worst = 0, .threshold = 0, .raw = 8 });
    const std::string text = metrics::exposition({ ata, nvme }, { .success = true });
    for (const std::string &line : lines(text)) {
        if (line.rfind("zovrek_drive_", 0) != 0)
            continue;
        const bool first = line.find("disk=\"0\"") != std::string::npos;
        // Device has to follow serial directly, on ATA and NVMe samples alike.
        EXPECT_NE(line.find(first ? "serial=\"Z501MAQ5\",device=\"sdb\"" : "serial=\"S4EWNX0N\",device=\"nvme0n1\""),
            std::string::npos)
            << line;
        if (!first) {
            EXPECT_EQ(line.find("zovrek_drive_attribute_"), std::string::npos) << line;
        }
    }
    // The NVMe samples carry the entry's name but no id, so a rule that selects by id finds
    // nothing in them. Health 97 must come out as the ratio 0.97, and the capacity as a whole
    // number without an exponent.
    for (const char *expected :
        {
            "zovrek_drive_info{disk=\"0\",serial=\"Z501MAQ5\",device=\"sdb\",model=\"ST3000DM001-1ER166\",type=\"HDD\","
            "size=\"3001 GB\",firmware=\"CC26\"} 1\n",
            "zovrek_drive_attribute_raw{disk=\"0\",serial=\"Z501MAQ5\",device=\"sdb\",id=\"5\","
            "name=\"Reallocated Sectors Count\"} 0\n",
            "zovrek_drive_nvme_health_value{disk=\"1\",serial=\"S4EWNX0N\",device=\"nvme0n1\","
            "name=\"Percentage Used\"} 5\n",
            "zovrek_drive_nvme_health_value{disk=\"1\",serial=\"S4EWNX0N\",device=\"nvme0n1\","
            "name=\"Media and Data Integrity Errors\"} 8\n",
            "zovrek_drive_active{disk=\"0\",serial=\"Z501MAQ5\",device=\"sdb\"} 1\n",
            "zovrek_drive_active{disk=\"1\",serial=\"S4EWNX0N\",device=\"nvme0n1\"} 0\n",
            "zovrek_drive_health_ratio{disk=\"1\",serial=\"S4EWNX0N\",device=\"nvme0n1\"} 0.97\n",
            "zovrek_drive_capacity_bytes{disk=\"1\",serial=\"S4EWNX0N\",device=\"nvme0n1\"} 500107862016\n",
            "zovrek_drive_media_errors{disk=\"1\",serial=\"S4EWNX0N\",device=\"nvme0n1\"} 8\n",
            "zovrek_drive_life_used_ratio{disk=\"1\",serial=\"S4EWNX0N\",device=\"nvme0n1\"} 0.05\n",
        })
        EXPECT_NE(text.find(expected), std::string::npos) << expected << text;
}

// A sleeping drive's samples read back from the textfile before give the very exposition the
// drive would give, hostile names and all, marked inactive; a drive read now is never carried.
TEST(CarriedSamples, ASleepingDrivesLastSamplesReadBackWhole)
{
    metrics::DriveMetrics drive = seagate();
    drive.device = "sdb";
    // Written unescaped, this model would end its label and start a line of its own. Here it also
    // shows that reading a label back and writing it again changes nothing.
    drive.model = "Evil\" } 1\nzovrek_collect_success 0 \\";
    drive.attributes.front().name = "name\"with\\quote\n";
    metrics::DriveMetrics other = seagate();
    other.disk = "1";
    other.device = "sdc";
    const std::string before = metrics::exposition({ drive, other }, { .success = true, .timestampSeconds = 1 });

    // Set only after the earlier text was made, in which the drive was still active. The drive now
    // serves to build the expected text.
    drive.active = false;
    // No drive is read in this collection, so the drive samples come from the earlier text alone.
    // The result must equal the same drive written as inactive: active turns from 1 to 0, the time
    // stamp is the new 2 and not the old 1, and sdc is dropped because it was not named as
    // sleeping.
    EXPECT_EQ(metrics::exposition(
                  {}, { .success = true, .timestampSeconds = 2 }, metrics::sleepingDriveSamples(before, { "sdb" }, {})),
        metrics::exposition({ drive }, { .success = true, .timestampSeconds = 2 }));
    // The last argument names the drives read now, and it wins over the list of sleeping ones.
    EXPECT_EQ(metrics::sleepingDriveSamples(before, { "sdb" }, { "sdb" }).size(), 0u);
    EXPECT_EQ(metrics::sleepingDriveSamples(before, {}, {}).size(), 0u);
    // The first line lacks its closing brace and the second is no sample. Both are passed over,
    // and nothing is carried.
    EXPECT_EQ(metrics::sleepingDriveSamples("zovrek_drive_info{device=\"sdb\" 1\ngarbage\n", { "sdb" }, {}).size(), 0u);
}

// A scraper rejects the whole exposition for one repeated series: the first one stays.
TEST(Exposition, RepeatedSeriesAreLeftOut)
{
    metrics::DriveMetrics drive = seagate();
    drive.attributes.push_back(drive.attributes.front());
    // The copy has the same labels but the value 1 instead of 100. A series is its name and
    // labels, so the different value does not make it a new one.
    drive.attributes.back().value = 1;
    // The same drive twice, so the samples repeat across drives as well as within one.
    const std::string text = metrics::exposition({ drive, drive }, { .success = true });
    const std::string first
        = "zovrek_drive_attribute_value{disk=\"0\",serial=\"Z501MAQ5\",id=\"5\",name=\"Reallocated Sectors Count\"}";
    EXPECT_NE(text.find(first + " 100\n"), std::string::npos);
    EXPECT_EQ(text.find(first + " 1\n"), std::string::npos);
    size_t infoLines = 0;
    for (const std::string &line : lines(text))
        infoLines += nameOf(line) == "zovrek_drive_info";
    EXPECT_EQ(infoLines, 1u);
}

TEST(Exposition, HostileNamesStayInsideTheirLabels)
{
    metrics::DriveMetrics drive = seagate();
    // Unescaped, the quote and brace would end the label and the line feed would begin a false
    // sample saying that the collection failed. The backslash at the end would escape the label's
    // closing quote.
    drive.model = "Evil\" } 1\nzovrek_collect_success 0 \\";
    drive.serial = "S\xFFN";
    drive.attributes.front().name = "name\"with\\quote\n";
    const std::string text = metrics::exposition({ drive }, { .success = true });
    EXPECT_NE(text.find("model=\"Evil\\\" } 1\\nzovrek_collect_success 0 \\\\\""), std::string::npos) << text;
    EXPECT_NE(text.find("serial=\"S\xEF\xBF\xBDN\""), std::string::npos);
    EXPECT_NE(text.find("name=\"name\\\"with\\\\quote\\n\""), std::string::npos);
    // HELP and TYPE lines begin with a number sign, so this counts samples only, and the one found
    // must be the collection's own.
    size_t successLines = 0;
    for (const std::string &line : lines(text))
        successLines += line.rfind("zovrek_collect_success", 0) == 0;
    EXPECT_EQ(successLines, 1u);
}

} // namespace
