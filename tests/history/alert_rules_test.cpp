/*
 * Compares pairs of drive readings and checks which alerts the change between them raises, and
 * with what words. The tests start from one shared base reading, alter a copy, and hand the older
 * and the newer one to raiseAlerts together with temperature limits and, in one test, mutes. The
 * expected texts are spelled out in full, so a change of wording in the rules shows up here.
 */
#include "history/alert_rules.h"

#include <gtest/gtest.h>

namespace {

using history::Counter;
using history::Reading;

// The starting point of the tests: health 95, 40 degrees, 8 reallocated sectors and zero for the
// pending, uncorrectable and media error counters. The expected texts quote these numbers, as in
// "from 95 % to 94 %", so a change here has to be carried into them.
Reading baseReading()
{
    Reading reading;
    reading.drive = { QStringLiteral("Z1F0ABCD"), QStringLiteral("ST3000DM001-9YN166"), QStringLiteral("3.0 TB"),
        QStringLiteral("0") };
    reading.health = 95;
    reading.type = QStringLiteral("HDD");
    reading.temperature = 40;
    reading.verdict = QStringLiteral("passed");
    // Present before and after in the table below, so it must not raise an alert in any of the
    // cases there.
    reading.criticalIssues = { QStringLiteral("***Reallocated Sectors Count is having an Issue") };
    reading.setCounter(Counter::Reallocated, 8);
    reading.setCounter(Counter::Pending, 0);
    reading.setCounter(Counter::Uncorrectable, 0);
    reading.setCounter(Counter::MediaErrors, 0);
    reading.setCounter(Counter::PowerOnHours, 20001);
    return reading;
}

struct RuleCase {
    const char *name;
    // Applied to a copy of the base reading to make the newer one; whatever it leaves alone stays
    // equal on both sides.
    std::function<void(Reading &)> change;
    const char *kind; // nullptr: no alert
    const char *text;
};

// Each rule at its threshold, and just short of it.
TEST(AlertRules, EachKindAtItsThreshold)
{
    // Pairs of cases pin the edges: health 94 raises and 94.5 does not, since the drop is half a
    // point; 56 degrees raises on a hard disk and exactly 55 does not.
    const RuleCase cases[] = {
        { "health drops one point", [](Reading &r) { r.health = 94; }, "health",
            "Health of ST3000DM001-9YN166 (Z1F0ABCD) dropped from 95 % to 94 %" },
        { "health drops less than a point", [](Reading &r) { r.health = 94.5; }, nullptr, nullptr },
        { "health rises", [](Reading &r) { r.health = 99; }, nullptr, nullptr },
        { "new critical line",
            [](Reading &r) {
                // The stored line starts with three asterisks, while the expected alert text
                // leaves them out.
                r.criticalIssues.append(QStringLiteral("***Current Pending Sector Count is having an Issue"));
            },
            "critical issue",
            "New critical issue on ST3000DM001-9YN166 (Z1F0ABCD): Current Pending Sector Count is having an Issue" },
        { "an age line whose hours move is not new",
            [](Reading &r) {
                // The earlier reading holds the same line with 20000. The two differ in the number
                // alone and must count as the same issue.
                r.criticalIssues.append(
                    QStringLiteral("***This drive is getting old, the Power-On Hours has reached 20001"));
            },
            "critical issue", nullptr },
        { "reallocated grows", [](Reading &r) { r.setCounter(Counter::Reallocated, 20); }, "reallocated",
            "Reallocated sectors on ST3000DM001-9YN166 (Z1F0ABCD) grew from 8 to 20" },
        { "reallocated shrinks", [](Reading &r) { r.setCounter(Counter::Reallocated, 7); }, nullptr, nullptr },
        { "pending grows", [](Reading &r) { r.setCounter(Counter::Pending, 1); }, "pending",
            "Pending sectors on ST3000DM001-9YN166 (Z1F0ABCD) grew from 0 to 1" },
        { "uncorrectable grows", [](Reading &r) { r.setCounter(Counter::Uncorrectable, 3); }, "uncorrectable",
            "Uncorrectable sectors on ST3000DM001-9YN166 (Z1F0ABCD) grew from 0 to 3" },
        { "media errors grow", [](Reading &r) { r.setCounter(Counter::MediaErrors, 5); }, "media errors",
            "Media errors on ST3000DM001-9YN166 (Z1F0ABCD) grew from 0 to 5" },
        { "power-on hours grow (not damage)", [](Reading &r) { r.setCounter(Counter::PowerOnHours, 20100); }, nullptr,
            nullptr },
        { "verdict turns to failed", [](Reading &r) { r.verdict = QStringLiteral("failed"); }, "verdict",
            "ST3000DM001-9YN166 (Z1F0ABCD) reports itself as failing" },
        { "verdict turns to unknown", [](Reading &r) { r.verdict = QStringLiteral("unknown"); }, nullptr, nullptr },
        { "hard disk crosses 55", [](Reading &r) { r.temperature = 56; }, "temperature",
            "Temperature of ST3000DM001-9YN166 (Z1F0ABCD) rose to 56 °C, above the limit of 55 °C" },
        { "hard disk at 55", [](Reading &r) { r.temperature = 55; }, nullptr, nullptr },
        { "SSD at 56 stays under its 70",
            [](Reading &r) {
                // The type picks the limit. At 56 degrees an HDD would raise, but this type is
                // measured against 70; "Nvme SSD" below gets the same limit.
                r.type = QStringLiteral("Sata SSD");
                r.temperature = 56;
            },
            nullptr, nullptr },
        { "SSD crosses 70",
            [](Reading &r) {
                r.type = QStringLiteral("Nvme SSD");
                r.temperature = 71;
            },
            "temperature", "Temperature of ST3000DM001-9YN166 (Z1F0ABCD) rose to 71 °C, above the limit of 70 °C" },
    };
    const Reading before = baseReading();
    for (const RuleCase &c : cases) {
        Reading previous = before;
        // Found by the start of its name, so renaming that case would drop the 20000 line and
        // leave its 20001 line with nothing to match.
        if (QString::fromLatin1(c.name).startsWith(QLatin1String("an age line"))) {
            previous.criticalIssues.append(
                QStringLiteral("***This drive is getting old, the Power-On Hours has reached 20000"));
        }
        Reading after = before;
        // Carries the extra age line over, so that the only new line in the newer reading is the
        // one the change appends.
        after.criticalIssues = previous.criticalIssues;
        c.change(after);
        const QList<history::Alert> alerts = history::raiseAlerts(&previous, after, {});
        // The text decides whether an alert is expected, not the kind: the age line case has a
        // kind but no text, and must raise nothing.
        if (!c.text) {
            EXPECT_TRUE(alerts.isEmpty())
                << c.name << ": " << (alerts.isEmpty() ? "" : alerts.first().text.toStdString());
            continue;
        }
        // Stops the test here when the count is off, because first() below needs a list that is
        // not empty.
        ASSERT_EQ(alerts.size(), 1) << c.name;
        EXPECT_EQ(alerts.first().kind.toStdString(), c.kind) << c.name;
        EXPECT_EQ(alerts.first().text.toStdString(), c.text) << c.name;
    }
}

TEST(AlertRules, NothingWithoutAPreviousReading)
{
    Reading current = baseReading();
    // Well above the hard disk limit of 55, so it is the lack of an earlier reading that keeps the
    // list empty.
    current.temperature = 80;
    EXPECT_TRUE(history::raiseAlerts(nullptr, current, {}).isEmpty());
}

// A temperature above the limit raises once; it raises again only after it came back under.
TEST(AlertRules, TemperatureOncePerCrossing)
{
    // Against the limit of 55: 50 to 58 crosses and raises, 60 and 57 stay above and are quiet, 54
    // comes back under, and 56 crosses again.
    const int temperatures[] = { 50, 58, 60, 57, 54, 56 };
    const bool raises[] = { false, true, false, false, false, true };
    Reading previous = baseReading();
    previous.temperature = temperatures[0];
    // Starts at 1 because the first temperature serves as the earlier reading; raises[0] is not
    // looked at.
    for (int i = 1; i < 6; ++i) {
        Reading current = baseReading();
        current.temperature = temperatures[i];
        EXPECT_EQ(!history::raiseAlerts(&previous, current, {}).isEmpty(), raises[i]) << temperatures[i];
        previous = current;
    }
}

TEST(AlertRules, LimitsComeFromTheEnvironment)
{
    // Filled by hand, so the variables of the machine running the test play no part.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ZOVREK_HDD_TEMP_LIMIT"), QStringLiteral("45"));
    // Not a number, so the SSD limit has to fall back to 70.
    environment.insert(QStringLiteral("ZOVREK_SSD_TEMP_LIMIT"), QStringLiteral("hot"));
    const auto limits = history::TemperatureLimits::fromEnvironment(environment);
    EXPECT_EQ(limits.hdd, 45);
    EXPECT_EQ(limits.ssd, 70);
    Reading previous = baseReading();
    Reading current = baseReading();
    // Above the 45 set here but below the usual 55, so an alert shows that the limits passed in
    // are the ones used.
    current.temperature = 46;
    EXPECT_EQ(history::raiseAlerts(&previous, current, limits).size(), 1);
}

// A muted attribute raises nothing while it lands on the muted value, and raises as soon as
// it moves on; mutes of another attribute change nothing.
TEST(AlertRules, MutedAttributeRaisesNothingUntilItsValueChanges)
{
    Reading previous = baseReading();
    previous.setCounter(Counter::Pending, 0);
    Reading flipped = baseReading();
    flipped.setCounter(Counter::Pending, 1);
    // A mute pairs an attribute with one value, written as text: this one silences pending at 1
    // and no other count.
    const QList<history::Mute> mutes { { QStringLiteral("pending"), QStringLiteral("1") } };
    EXPECT_TRUE(history::raiseAlerts(&previous, flipped, {}, mutes).isEmpty());

    Reading grown = baseReading();
    grown.setCounter(Counter::Pending, 2);
    const auto alerts = history::raiseAlerts(&flipped, grown, {}, mutes);
    ASSERT_EQ(alerts.size(), 1);
    // The alert carries the value that a mute would have to name to silence it.
    EXPECT_EQ(alerts.first().muteValue, QStringLiteral("2"));

    // Has the same value 1 as the pending count but names another attribute, so the pending alert
    // still comes.
    const QList<history::Mute> other { { QStringLiteral("reallocated"), QStringLiteral("1") } };
    EXPECT_EQ(history::raiseAlerts(&previous, flipped, {}, other).size(), 1);
}

TEST(AlertRules, DriveWithoutSerialIsNamedByDisk)
{
    Reading previous = baseReading();
    previous.drive.serial.clear();
    // Copied after the serial was cleared, so both readings belong to the same drive without a
    // serial.
    Reading current = previous;
    current.setCounter(Counter::Reallocated, 9);
    const auto alerts = history::raiseAlerts(&previous, current, {});
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(
        alerts.first().text, QStringLiteral("Reallocated sectors on ST3000DM001-9YN166 (disk 0) grew from 8 to 9"));
    // The serial is part of what the key depends on: the same model, size and disk without it give
    // another key.
    EXPECT_NE(previous.drive.key(), baseReading().drive.key());
}

} // namespace
