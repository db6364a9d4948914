/*
 * Checks the JSON text of a list of readings in both directions. Small builders make a full
 * reading, a nearly empty one and one at the limits of its numbers; the round trip writes them,
 * reads them back and compares field by field. The bad-input test mostly takes the writer's own
 * output, breaks one thing in it and expects a ReadingJsonError whose text names the place and the
 * fault. Those broken cases therefore rest on the unbroken output being accepted, which the round
 * trip shows.
 */
#include "history/reading_json.h"

#include <QByteArray>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

using history::Counter;
using history::Reading;
using history::ReadingJsonError;

// Gives every field a value of its own, so that a field lost or swapped on the way through JSON
// shows up in the comparison. The rejection cases edit this same reading, so the keys they erase
// or replace must be written for it.
Reading full()
{
    Reading r;
    r.drive = { QStringLiteral("Z501MAQ5"), QStringLiteral("ST3000DM001-1ER166"), QStringLiteral("3.0 TB"),
        QStringLiteral("1") };
    r.time = 1767225600123;
    // A quarter is exact in binary, so this value compares equal without depending on how many
    // digits are written.
    r.health = 87.25;
    r.type = QStringLiteral("HDD");
    r.temperature = 41;
    r.verdict = QStringLiteral("failed");
    r.criticalIssues = { QStringLiteral("*Reallocated sectors: 8"), QStringLiteral("**Pending, \"quoted\" °C") };
    // No two counters share a value: the first is -3, then 997, then 1997. Two counters stored
    // under each other's keys would fail the comparison, and the first also covers a negative
    // number.
    for (int i = 0; i < history::kCounterCount; ++i)
        r.counters.at(static_cast<size_t>(i)) = 1000LL * i - 3;
    return r;
}

// Leaves health, type, temperature, verdict, issues and counters as Reading constructs them, and
// uses a time below zero. A reader that demanded values, or put defaults in place of the missing
// ones, would fail here.
Reading withoutOptionals()
{
    Reading r;
    r.drive = { QString(), QStringLiteral("Model without serial"), QString(), QStringLiteral("0") };
    r.time = -5;
    return r;
}

Reading extremes()
{
    Reading r = full();
    // This and the lowest counter need all 64 bits. Passing through a double would round them,
    // since a double holds whole numbers exactly only up to 2 to the 53rd.
    r.time = std::numeric_limits<qint64>::max();
    // One third has no short decimal form, so it returns unchanged only when enough digits are
    // written.
    r.health = 1.0 / 3.0;
    r.temperature = std::numeric_limits<int>::min();
    r.setCounter(Counter::PowerOnHours, std::numeric_limits<qint64>::min());
    // Takes out a counter that full() had set, so one empty counter stands among filled ones.
    r.setCounter(Counter::Pending, std::nullopt);
    // Mixes accented, Japanese and emoji characters with a line break. The break has to be escaped
    // in the JSON, because the round trip also demands output on one line.
    r.drive.model = QStringLiteral("Dr\u00efve \u65e5\u672c \U0001F4BE\nsecond line");
    return r;
}

// Uses EXPECT throughout, so one run reports every field that differs. A null and an empty QString
// compare equal, so this does not tell them apart.
void expectSame(const Reading &a, const Reading &b)
{
    EXPECT_EQ(a.drive.serial, b.drive.serial);
    EXPECT_EQ(a.drive.model, b.drive.model);
    EXPECT_EQ(a.drive.size, b.drive.size);
    EXPECT_EQ(a.drive.disk, b.drive.disk);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.health, b.health);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.temperature, b.temperature);
    EXPECT_EQ(a.verdict, b.verdict);
    EXPECT_EQ(a.criticalIssues, b.criticalIssues);
    EXPECT_EQ(a.counters, b.counters);
}

TEST(ReadingJson, RoundTrips)
{
    const struct {
        const char *what;
        QList<Reading> readings;
    } cases[] = {
        { "no readings", {} },
        { "every field set", { full() } },
        { "every optional field empty", { withoutOptionals() } },
        { "extreme numbers and any text", { extremes() } },
        { "several, in their order", { full(), withoutOptionals(), extremes() } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray json = history::readingsToJson(c.readings);
        const QList<Reading> back = history::readingsFromJson(json);
        // Stops the test here on a wrong count, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(back.size(), c.readings.size()) << json.toStdString();
        for (qsizetype i = 0; i < back.size(); ++i)
            expectSame(back.at(i), c.readings.at(i));
        EXPECT_FALSE(json.contains('\n')) << "one line, whatever the texts hold";
    }
}

using Json = nlohmann::ordered_json;

// One reading as the window sends it, changed by `change`.
QByteArray changed(const std::function<void(Json &reading)> &change)
{
    // The ordered JSON type keeps the keys in the order written, so the result differs from the
    // writer's output only by the edit.
    Json json = Json::parse(history::readingsToJson({ full() }).toStdString());
    change(json.at(0));
    return QByteArray::fromStdString(json.dump());
}

TEST(ReadingJson, BadInputIsAnErrorSayingWhat)
{
    // Each row pairs an input with a piece of the expected message. Numbers sit just past a limit:
    // 2147483648 is one more than a 32-bit int holds. The bad second reading is made by cutting
    // the outer brackets off a valid list and adding an empty object, so the error must say index
    // 1. The deep nesting must end in an error, not in an exhausted stack.
    const struct {
        const char *what;
        QByteArray json;
        const char *said;
    } cases[] = {
        { "nothing", "", "not JSON" },
        { "not JSON", "[{", "not JSON" },
        { "trailing text", "[] []", "not JSON" },
        { "invalid UTF-8", "[\"\xff\xfe\"]", "not JSON" },
        { "an object, not an array", "{}", "not an array" },
        { "a reading that is a number", "[1]", "reading 0: not an object" },
        { "a key missing", changed([](Json &r) { r.erase("type"); }), "reading 0: \"type\" is missing" },
        { "an unknown key", changed([](Json &r) { r["kind"] = 1; }), "reading 0: unknown key \"kind\"" },
        { "a drive key missing", changed([](Json &r) { r["drive"].erase("serial"); }),
            "reading 0.drive: \"serial\" is missing" },
        { "a drive that is text", changed([](Json &r) { r["drive"] = "disk 0"; }), "reading 0.drive: not an object" },
        { "a text that is a number", changed([](Json &r) { r["drive"]["serial"] = 5; }), "drive.serial: not a string" },
        { "a text that is null", changed([](Json &r) { r["type"] = nullptr; }), "type: not a string" },
        { "time with a fraction", changed([](Json &r) { r["time"] = 1.5; }), "time: not a whole number" },
        { "time missing its value", changed([](Json &r) { r["time"] = nullptr; }), "time: not a whole number" },
        { "time past 64 bits", changed([](Json &r) { r["time"] = std::numeric_limits<std::uint64_t>::max(); }),
            "time: out of range" },
        { "time as text", changed([](Json &r) { r["time"] = "1767225600123"; }), "time: not a whole number" },
        { "health as text", changed([](Json &r) { r["health"] = "87"; }), "health: not a number" },
        { "temperature past an int", changed([](Json &r) { r["temperature"] = 2147483648LL; }),
            "temperature: out of range" },
        { "temperature with a fraction", changed([](Json &r) { r["temperature"] = 40.5; }),
            "temperature: not a whole number" },
        { "an unknown verdict", changed([](Json &r) { r["verdict"] = "broken"; }),
            "verdict: not passed, failed or unknown" },
        { "an issue that is not text", changed([](Json &r) { r["critical_issues"][0] = nullptr; }),
            "critical_issues[0]: not a string" },
        { "issues that are not a list", changed([](Json &r) { r["critical_issues"] = "x"; }),
            "critical_issues: not an array" },
        { "counters as a list", changed([](Json &r) {
             // The wrong type has to be noticed before the keys are looked up, or the message
             // would speak of a missing counter.
             r["counters"] = Json::array({ 1, 2 });
         }),
            "counters: not an object" },
        { "a counter missing", changed([](Json &r) { r["counters"].erase("reallocated"); }),
            "counters: \"reallocated\" is missing" },
        { "an unknown counter", changed([](Json &r) { r["counters"]["spin_retries"] = 1; }),
            "counters: unknown key \"spin_retries\"" },
        { "a counter with a fraction", changed([](Json &r) { r["counters"]["pending"] = 0.5; }),
            "counters.pending: not a whole number" },
        { "a bad second reading", "[" + history::readingsToJson({ full() }).mid(1).chopped(1) + ",{}]",
            "reading 1: \"drive\" is missing" },
        { "nested far too deep", QByteArray(200000, '[') + QByteArray(200000, ']'), "nested too deeply" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            const QList<Reading> readings = history::readingsFromJson(c.json);
            // Reached only when nothing was thrown, so accepting a bad input counts as a failure
            // of its row.
            ADD_FAILURE() << "accepted " << readings.size() << " readings";
        } catch (const ReadingJsonError &error) {
            // Looks for a part of the message, which leaves room for the path in front of it.
            // Another type of exception is not caught here and fails the test.
            EXPECT_NE(std::string(error.what()).find(c.said), std::string::npos) << error.what();
        }
    }
}

} // namespace
