/*
 * Writes the readings of one pass as a JSON array and reads them back, so that two processes can
 * exchange them. Writing builds an ordered document and dumps it as one line. Reading parses
 * first, then checks and converts each element, and whatever breaks the form ends in fail(), whose
 * message carries the path of the value, such as "reading 0.counters.pending: out of range". Both
 * directions take the counter names from one table, so the position of a name there decides which
 * counter it fills.
 */
#include "reading_json.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

namespace history {
namespace {

using Json = nlohmann::ordered_json;

// In the order of Counter.
constexpr const char *kCounterKeys[kCounterCount] = { "reallocated", "pending", "uncorrectable", "reallocation_events",
    "media_errors", "percentage_used", "life_left", "power_on_hours", "unsafe_shutdowns" };

// requireKeys holds the input to exactly these names. A key added to readingsToJson but not here
// would make the reader refuse each reading as having an unknown key.
constexpr const char *kDriveKeys[] = { "serial", "model", "size", "disk" };
constexpr const char *kReadingKeys[]
    = { "drive", "time", "health", "type", "temperature", "verdict", "critical_issues", "counters" };

// Deeper than any reading goes: a nesting past it is refused while parsing, before it is built.
constexpr int kDeepestNesting = 8;

// An empty `where` stands for the document as a whole and leaves the message without a path.
[[noreturn]] void fail(const std::string &where, const std::string &what)
{
    throw ReadingJsonError(where.empty() ? what : where + ": " + what);
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// An absent value is written as null and its key is kept, because requireKeys refuses an object
// that lacks a key.
template <typename Value> Json optionalJson(const std::optional<Value> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

// `object` has exactly `keys`.
template <size_t N> void requireKeys(const Json &object, const char *const (&keys)[N], const std::string &where)
{
    // contains() is false for anything but an object, so without this check a number or an array
    // would be reported as missing its first key.
    if (!object.is_object())
        fail(where, "not an object");
    for (const char *key : keys) {
        if (!object.contains(key))
            fail(where, std::string("\"") + key + "\" is missing");
    }
    // The loop above finds what is missing, this one what is too much; only both together make the
    // key set exact.
    for (const auto &item : object.items()) {
        bool known = false;
        for (const char *key : keys)
            known = known || item.key() == key;
        if (!known)
            fail(where, "unknown key \"" + item.key() + '"');
    }
}

QString text(const Json &value, const std::string &where)
{
    if (!value.is_string())
        fail(where, "not a string");
    return QString::fromStdString(value.get<std::string>());
}

qint64 integer(const Json &value, const std::string &where, qint64 lowest, qint64 highest)
{
    qint64 number = 0;
    // The parser stores a number without a minus sign as unsigned, and is_number_integer() is true
    // for that kind too, so it is tested first. 9223372036854775808 is one past the highest qint64
    // and would turn negative in the cast below.
    if (value.is_number_unsigned()) {
        const auto unsignedNumber = value.get<std::uint64_t>();
        if (unsignedNumber > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            fail(where, "out of range");
        number = static_cast<qint64>(unsignedNumber);
    } else if (value.is_number_integer()) {
        number = value.get<std::int64_t>();
    } else {
        // A number written with a fraction or an exponent ends here, even 5.0, since the parser
        // stores it as floating point.
        fail(where, "not a whole number");
    }
    if (number < lowest || number > highest)
        fail(where, "out of range");
    return number;
}

// null gives no value. The cast to Value does not check, so `read` must already have refused what
// Value cannot hold, as the temperature's does with the limits of int.
template <typename Value, typename Read> std::optional<Value> optional(const Json &value, Read read)
{
    if (value.is_null())
        return std::nullopt;
    return static_cast<Value>(read(value));
}

Reading readingOf(const Json &object, const std::string &where)
{
    // The keys are checked before the first at(). A missing key would otherwise throw the JSON
    // library's own exception, which readingsFromJson translates only around the parsing.
    requireKeys(object, kReadingKeys, where);
    Reading reading;
    const Json &drive = object.at("drive");
    requireKeys(drive, kDriveKeys, where + ".drive");
    reading.drive.serial = text(drive.at("serial"), where + ".drive.serial");
    reading.drive.model = text(drive.at("model"), where + ".drive.model");
    reading.drive.size = text(drive.at("size"), where + ".drive.size");
    reading.drive.disk = text(drive.at("disk"), where + ".drive.disk");
    constexpr qint64 kLowest = std::numeric_limits<qint64>::min();
    constexpr qint64 kHighest = std::numeric_limits<qint64>::max();
    reading.time = integer(object.at("time"), where + ".time", kLowest, kHighest);
    reading.health = optional<double>(object.at("health"), [&](const Json &value) {
        // Whole numbers pass as well: 97 is read as 97.0. No range is applied to health.
        if (!value.is_number())
            fail(where + ".health", "not a number");
        return value.get<double>();
    });
    reading.type = text(object.at("type"), where + ".type");
    reading.temperature = optional<int>(object.at("temperature"), [&](const Json &value) {
        return integer(value, where + ".temperature", std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    });
    reading.verdict = text(object.at("verdict"), where + ".verdict");
    // The comparison is exact, so "Passed" is refused.
    if (reading.verdict != QLatin1String("passed") && reading.verdict != QLatin1String("failed")
        && reading.verdict != QLatin1String("unknown"))
        fail(where + ".verdict", "not passed, failed or unknown");
    const Json &issues = object.at("critical_issues");
    if (!issues.is_array())
        fail(where + ".critical_issues", "not an array");
    for (size_t i = 0; i < issues.size(); ++i)
        reading.criticalIssues.append(text(issues.at(i), where + ".critical_issues[" + std::to_string(i) + ']'));
    const Json &counters = object.at("counters");
    requireKeys(counters, kCounterKeys, where + ".counters");
    // The index ties name and slot together: kCounterKeys[1] is "pending", and its value goes into
    // slot 1 of the reading's counters.
    for (int i = 0; i < kCounterCount; ++i) {
        const std::string at = where + ".counters." + kCounterKeys[i];
        reading.counters.at(static_cast<size_t>(i)) = optional<qint64>(
            counters.at(kCounterKeys[i]), [&](const Json &value) { return integer(value, at, kLowest, kHighest); });
    }
    return reading;
}

} // namespace

QByteArray readingsToJson(const QList<Reading> &readings)
{
    // Created as an array, since a default Json would be null: an empty list must come out as [],
    // which readingsFromJson accepts. HistoryWriter sends such a pass when it only needs a process
    // to run for the alerts.
    Json array = Json::array();
    for (const Reading &reading : readings) {
        Json counters = Json::object();
        for (int i = 0; i < kCounterCount; ++i)
            counters[kCounterKeys[i]] = optionalJson(reading.counters.at(static_cast<size_t>(i)));
        Json issues = Json::array();
        for (const QString &line : reading.criticalIssues)
            issues.push_back(utf8(line));
        // JSON has no form for NaN or infinity, so such a health is written as null and comes back
        // as absent.
        const bool finiteHealth = reading.health && std::isfinite(*reading.health);
        // The library makes a brace list an object when each element is a pair that begins with a
        // string; ordered_json keeps the keys in the order given here.
        array.push_back({ { "drive",
                              { { "serial", utf8(reading.drive.serial) }, { "model", utf8(reading.drive.model) },
                                  { "size", utf8(reading.drive.size) }, { "disk", utf8(reading.drive.disk) } } },
            { "time", reading.time }, { "health", finiteHealth ? Json(*reading.health) : Json(nullptr) },
            { "type", utf8(reading.type) }, { "temperature", optionalJson(reading.temperature) },
            { "verdict", utf8(reading.verdict) }, { "critical_issues", std::move(issues) },
            { "counters", std::move(counters) } });
    }
    // The replace handler puts the replacement character where a string is not valid UTF-8; the
    // default handler would throw instead.
    return QByteArray::fromStdString(array.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QList<Reading> readingsFromJson(const QByteArray &json)
{
    Json parsed;
    // Returning false from the callback drops a value but does not stop the parser or raise an
    // error. The flag carries the finding out, so the input is refused rather than read with a
    // part missing.
    bool tooDeep = false;
    try {
        parsed = Json::parse(json.constBegin(), json.constEnd(), [&tooDeep](int depth, Json::parse_event_t, Json &) {
            if (depth > kDeepestNesting)
                tooDeep = true;
            // Nothing deeper is kept, so a hostile nesting costs no memory.
            return depth <= kDeepestNesting;
        });
    } catch (const Json::exception &error) {
        fail({}, std::string("not JSON: ") + error.what());
    }
    if (tooDeep)
        fail({}, "nested too deeply");
    if (!parsed.is_array())
        fail({}, "not an array of readings");
    QList<Reading> readings;
    // The first reading at fault throws out of the loop, so a caller gets the whole pass or
    // nothing.
    for (size_t i = 0; i < parsed.size(); ++i)
        readings.append(readingOf(parsed.at(i), "reading " + std::to_string(i)));
    return readings;
}

} // namespace history
