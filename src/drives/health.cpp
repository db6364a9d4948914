/*
 * Scores a drive's health by running its attributes through two tables of rules. calculateHealth
 * starts at 100, reads the numbers of each entry and looks up the rules by attribute name. For
 * each rule, apply checks guard and condition, adds an issue line and returns a deduction. The
 * second table is consulted only when value and worst differ, and its outcome replaces that of the
 * first. The total is clamped to 1 to 100 and returned with the issue text and the drive type.
 */
#include "health.h"

#include "hex.h"

#include <QHash>
#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The numbers a rule can read from an entry. T is the low 16 bits of the raw value and
// may be absent; W is the whole raw value (0 when not hexadecimal); L is the value's
// position between threshold and worst, in percent. Count is T for the count rules, but
// W once W no longer fits in 16 bits: 65,536 sectors must not read as 0.
enum class Number { None, Value, T, W, L, Count };

// Conditions on the number a rule judges. ValueBelowThreshold ignores that number and compares the
// entry's value and threshold directly, which is why its rules judge Number::None.
enum class Test {
    Never,
    Always,
    NotZero,
    Not100,
    From1To999,
    AtLeast1000,
    From1000To10000,
    Above10000,
    NotZeroBelow1000,
    Below100,
    AtMost, // number <= parameter
    HundredMinusAtLeast100, // 100 - number >= 100, kept in this form for its floating-point result
    ValueBelowThreshold,
    Age,
};

// Only when the guard holds is the rule judged at all (and T needed).
enum class Guard { None, IdIs231, ValueIs100 };

// deduction = number × multiplier / divisor, 100 - number, a fixed amount, or the age bands
enum class Amount { None, Fixed, Scaled, HundredMinus, Age };

// The form of the issue line a rule adds. Critical puts "***" in front of the name, and
// SsdLifeLeft prints a fixed name instead of the attribute's own.
enum class Line { None, Plain, Critical, SsdLifeLeft, Age };

// One table row: which attribute names it covers, when it applies, what it deducts and what it
// reports. The initializers in the tables are positional, so a field added or moved here shifts
// every row.
struct Rule {
    QStringList names;
    // Told even when the guard or condition fails, so a row can exist just to identify the drive
    // type.
    const char16_t *type; // the drive type the name tells, nullptr for none
    Guard guard;
    Number judged;
    Test test;
    double parameter;
    Amount amount;
    Number amountOf;
    double multiplier; // for Amount::Fixed, the amount itself
    double divisor;
    Line line;
    double atLeast = -std::numeric_limits<double>::infinity(); // a floor for Amount::Scaled
};

// What the top of a count band deducts: a count beyond the band deducts no less, so the
// health never rises as damage grows.
constexpr double bandTop = 999;

// Rules judged on every entry. A name with several rows has disjoint conditions, so at
// most one row deducts.
const std::vector<Rule> &firstGroup()
{
    using enum Number;
    // Several rows for one name form bands. For pending sectors, 10 deducts 6, and 1000 to 10000
    // deducts a flat 0.6 × 999 = 599.4. Above that it is count × 3 / 1000 but at least 599.4, so
    // 20000 gives 599.4 rather than 60, and 300000 gives 900. The Unsafe Shutdowns row never
    // deducts; it only tells the type. No row here may read L, because this group also runs when
    // value equals worst, where L can be 0/0.
    static const std::vector<Rule> rules {
        { { u"Critical Warning"_s }, u"Nvme SSD", Guard::None, Value, Test::NotZero, 0, Amount::Scaled, Value, 1, 1,
            Line::Critical },
        { { u"Power On Hours"_s, u"Power-on Hours"_s }, nullptr, Guard::None, Value, Test::Age, 0, Amount::Age, Value,
            1, 1, Line::Age },
        { { u"Unsafe Shutdowns"_s }, u"Nvme SSD", Guard::None, None, Test::Never, 0, Amount::None, None, 1, 1,
            Line::None },
        { { u"Media and Data Integrity Errors"_s }, nullptr, Guard::None, Value, Test::NotZero, 0, Amount::Fixed, None,
            5, 1, Line::Plain },
        { { u"Current Pending Sector Count"_s }, nullptr, Guard::None, Count, Test::From1To999, 0, Amount::Scaled,
            Count, 0.6, 1, Line::Critical },
        { { u"Current Pending Sector Count"_s }, nullptr, Guard::None, Count, Test::From1000To10000, 0, Amount::Fixed,
            None, 0.6 * bandTop, 1, Line::Critical },
        { { u"Current Pending Sector Count"_s }, nullptr, Guard::None, Count, Test::Above10000, 0, Amount::Scaled,
            Count, 3, 1000, Line::Critical, 0.6 * bandTop },
        { { u"Reallocation Event Count"_s }, nullptr, Guard::None, Count, Test::From1To999, 0, Amount::Scaled, Count,
            0.6, 1, Line::Plain },
        { { u"Reallocation Event Count"_s }, nullptr, Guard::None, Count, Test::AtLeast1000, 0, Amount::Fixed, None,
            0.6 * bandTop, 1, Line::Plain },
        { { u"Off-Line Uncorrectable Sector Count"_s, u"Uncorrectable Sector Count"_s }, nullptr, Guard::None, W,
            Test::NotZero, 0, Amount::Scaled, W, 0.6, 1, Line::Plain },
        { { u"Power-On Hours"_s, u"Power on Hours"_s, u"Power-on Count"_s }, nullptr, Guard::None, T, Test::Age, 0,
            Amount::Age, T, 1, 1, Line::Age },
        { { u"Media Wearout Indicator"_s }, nullptr, Guard::None, W, Test::NotZero, 0, Amount::Fixed, None, 3, 1,
            Line::Plain },
        { { u"Grown Bad Blocks"_s }, u"SSD", Guard::None, Count, Test::From1To999, 0, Amount::Scaled, Count, 1, 1,
            Line::Plain },
        { { u"Grown Bad Blocks"_s }, u"SSD", Guard::None, Count, Test::AtLeast1000, 0, Amount::Fixed, None, bandTop, 1,
            Line::Plain },
        { { u"Reallocated Sectors Count"_s, u"Reallocated Sector Count"_s }, nullptr, Guard::None, Count,
            Test::From1To999, 0, Amount::Scaled, Count, 1, 1, Line::Plain },
        { { u"Reallocated Sectors Count"_s, u"Reallocated Sector Count"_s }, nullptr, Guard::None, Count,
            Test::AtLeast1000, 0, Amount::Fixed, None, bandTop, 1, Line::Plain },
        { { u"Program Fail Count (Total)"_s, u"Runtime Bad Block (Total)"_s, u"Uncorrectable Error Count"_s,
              u"Used Reserved Block Count (Total)"_s },
            nullptr, Guard::None, W, Test::NotZeroBelow1000, 0, Amount::Scaled, W, 1, 1, Line::Plain },
        { { u"Program Fail Count (Total)"_s, u"Runtime Bad Block (Total)"_s, u"Uncorrectable Error Count"_s,
              u"Used Reserved Block Count (Total)"_s },
            nullptr, Guard::None, W, Test::AtLeast1000, 0, Amount::Fixed, None, bandTop, 1, Line::Plain },
        { { u"Used Reserved Block Count (Chip)"_s }, nullptr, Guard::None, W, Test::NotZeroBelow1000, 0, Amount::Scaled,
            W, 0.01, 1, Line::Plain },
        { { u"Used Reserved Block Count (Chip)"_s }, nullptr, Guard::None, W, Test::AtLeast1000, 0, Amount::Fixed, None,
            0.01 * bandTop, 1, Line::Plain },
        { { u"Wear Leveling Count"_s }, nullptr, Guard::None, Value, Test::Not100, 0, Amount::HundredMinus, Value, 1, 1,
            Line::Plain },
        { { u"SSD Wear Indicator"_s, u"Remaining Life Percentage"_s }, nullptr, Guard::None, T, Test::Not100, 0,
            Amount::HundredMinus, T, 1, 1, Line::Plain },
        { { u"Vendor Specific"_s }, nullptr, Guard::IdIs231, W, Test::Below100, 0, Amount::Scaled, T, 1, 1,
            Line::SsdLifeLeft },
        { { u"Available Spare"_s }, u"Nvme SSD", Guard::None, Value, Test::Not100, 0, Amount::HundredMinus, Value, 1, 1,
            Line::Plain },
        { { u"Percentage Used"_s }, u"Nvme SSD", Guard::None, Value, Test::NotZero, 0, Amount::Scaled, Value, 1, 1,
            Line::Plain },
        { { u"Remain Life"_s }, nullptr, Guard::None, T, Test::Not100, 0, Amount::HundredMinus, T, 1, 1, Line::Plain },
        { { u"SSD Life Left"_s }, u"Sata SSD", Guard::None, Value, Test::Not100, 0, Amount::HundredMinus, Value, 1, 1,
            Line::Plain },
        { { u"SSD Life Left"_s }, u"Sata SSD", Guard::ValueIs100, T, Test::Not100, 0, Amount::HundredMinus, T, 1, 1,
            Line::Plain },
    };
    return rules;
}

// Rules judged only when the value differs from the worst value; a rule here replaces
// the first group's deduction, with 0 when its condition fails.
const std::vector<Rule> &secondGroup()
{
    using enum Number;
    // L is the judged number in most rows. With value 50, threshold 50 and worst 40 it is 0, so
    // 100 - L reaches 100 and Write Error Rate deducts 50. Each name has a single row here, and
    // must keep it that way: calculateHealth assigns every row's outcome, so a second row would
    // overwrite the first.
    static const std::vector<Rule> rules {
        { { u"Write Error Rate"_s }, u"HDD", Guard::None, L, Test::HundredMinusAtLeast100, 0, Amount::Fixed, None, 50,
            1, Line::Plain },
        { { u"Spin Up Time"_s }, u"HDD", Guard::None, L, Test::HundredMinusAtLeast100, 0, Amount::Fixed, None, 20, 1,
            Line::Plain },
        { { u"Spin Retry Count"_s }, u"HDD", Guard::None, L, Test::AtMost, 10, Amount::Scaled, L, 1, 10, Line::Plain },
        { { u"Seek Error Rate"_s }, u"HDD", Guard::None, L, Test::AtMost, 0, Amount::Fixed, None, 10, 1, Line::Plain },
        { { u"Spin-Up Time"_s }, u"HDD", Guard::None, L, Test::AtMost, 40, Amount::Scaled, L, 1, 10, Line::Plain },
        { { u"Available Reserve Space"_s }, u"HDD", Guard::None, None, Test::ValueBelowThreshold, 0,
            Amount::HundredMinus, W, 1, 1, Line::Plain },
        { { u"End-to-End Error Count"_s, u"End-to-End Error"_s }, u"HDD", Guard::None, None, Test::ValueBelowThreshold,
            0, Amount::Scaled, Value, 1, 100, Line::Plain },
        { { u"Number of Valid Spare Blocks"_s, u"Super cap Status"_s, u"Bad Block Count"_s,
              u"Remaining Life Percentage"_s, u"Number of CRC Error"_s },
            u"Sata SSD", Guard::None, L, Test::Always, 0, Amount::Scaled, L, 1, 1, Line::Plain },
        { { u"Read Error Rate"_s }, nullptr, Guard::None, None, Test::ValueBelowThreshold, 0, Amount::Scaled, Value, 1,
            100, Line::Plain },
    };
    return rules;
}

using RuleIndex = QHash<QString, std::vector<const Rule *>>;

// Maps each name to its rows in table order. The index stores pointers into the vector, so the
// vector must outlive it and never change; the static tables above meet that.
RuleIndex indexByName(const std::vector<Rule> &rules)
{
    RuleIndex index;
    for (const Rule &rule : rules) {
        for (const QString &name : rule.names)
            index[name].push_back(&rule);
    }
    return index;
}

// Returns null for a name without rules. The pointer leads into the index itself and stays valid
// as long as the index is not modified.
const std::vector<const Rule *> *rulesFor(const RuleIndex &index, const QString &name)
{
    const auto it = index.constFind(name);
    return it == index.constEnd() ? nullptr : &*it;
}

// Empty or non-numeric text counts as 0, so a missing threshold reads as 0 instead of stopping the
// evaluation.
qint64 readInteger(const QString &text)
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    return ok ? number : 0;
}

// The numbers of one attribute entry, parsed once and shared by all of its rules.
struct Numbers {
    qint64 value;
    qint64 id;
    qint64 worst;
    qint64 threshold;
    // Empty when the raw text gives no number. Rules that need it then throw, while rules that use
    // only w carry on with 0.
    std::optional<quint64> t;
    quint64 w;
    double l;
};

Numbers readNumbers(const AttributeEntry &entry)
{
    Numbers n;
    n.value = readInteger(entry.value);
    n.id = readInteger(entry.id);
    n.worst = readInteger(entry.worst);
    n.threshold = readInteger(entry.threshold);
    n.t = hexToDecimal2(entry.raw);
    n.w = hexToDecimal(entry.raw).value_or(0);
    // An infinity when worst equals threshold; only read when value differs from worst,
    // so the numerator is never 0 then.
    n.l = static_cast<double>(n.value - n.threshold) * 100 / static_cast<double>(n.worst - n.threshold);
    return n;
}

// For T and Count the caller must have made sure that t is present, as apply does before its first
// call; the dereference is not checked here.
double numberOf(Number which, const Numbers &n)
{
    switch (which) {
    case Number::Value:
        return static_cast<double>(n.value);
    case Number::T:
        return static_cast<double>(*n.t);
    case Number::W:
        return static_cast<double>(n.w);
    case Number::L:
        return n.l;
    case Number::Count:
        // A raw value of 65537 has low 16 bits of 1, so the whole value is used from 65536
        // upwards.
        return n.w > 0xFFFF ? static_cast<double>(n.w) : static_cast<double>(*n.t);
    case Number::None:
        break;
    }
    return 0;
}

// Decides whether a rule applies to the judged number. Counts are whole numbers, so bands such as
// 1 to 999 and 1000 upwards leave no gap between them.
bool holds(const Rule &rule, double number, const Numbers &n)
{
    switch (rule.test) {
    case Test::Never:
        return false;
    case Test::Always:
        return true;
    case Test::NotZero:
        return number != 0;
    case Test::Not100:
        return number != 100;
    case Test::From1To999:
        return number >= 1 && number <= 999;
    case Test::AtLeast1000:
        return number >= 1000;
    case Test::From1000To10000:
        return number >= 1000 && number <= 10000;
    case Test::Above10000:
        return number > 10000;
    case Test::NotZeroBelow1000:
        return number != 0 && number < 1000;
    case Test::Below100:
        return number < 100;
    case Test::AtMost:
        return number <= rule.parameter;
    case Test::HundredMinusAtLeast100:
        // True for L of 0 or below, and also for a positive L so tiny that 100 - L rounds to 100;
        // writing it as number <= 0 would change that case.
        return 100 - number >= 100;
    case Test::ValueBelowThreshold:
        return n.value < n.threshold;
    case Test::Age:
        return number >= 10000;
    }
    return false;
}

// A guard splits one name into cases. SSD Life Left has a row for values other than 100 and a
// guarded row for exactly 100, which turns to the raw value instead.
bool guardHolds(Guard guard, const Numbers &n)
{
    switch (guard) {
    case Guard::None:
        return true;
    case Guard::IdIs231:
        return n.id == 231;
    case Guard::ValueIs100:
        return n.value == 100;
    }
    return false;
}

// The age bands: 10000 hours and more is old, with one, two or three stars.
struct AgeBand {
    double deduction;
    const char16_t *stars;
};

// Expects at least 10000 hours, which Test::Age has already ensured. 12000 hours deduct 1, 15000
// deduct 1.5 and 25000 deduct 1 + 2.5 = 3.5. The bands are tested from the top down, so their
// order matters.
AgeBand ageBand(double hours)
{
    if (hours >= 20000)
        return { 1 + hours / 10000, u"***" };
    if (hours >= 15000)
        return { hours / 10000, u"**" };
    return { 1, u"*" };
}

// The age rules judge either T or the value, so these two cases are enough. Reading the integers
// directly prints the hours without passing through a double.
QString integerText(Number which, const Numbers &n)
{
    return which == Number::T ? QString::number(*n.t) : QString::number(n.value);
}

// Applies the rule when its guard and condition hold: adds its issue line and returns
// its deduction. A type-telling rule tells `toldType` as soon as the name matches.
std::optional<double> apply(
    const Rule &rule, const QString &name, const Numbers &n, QString &toldType, QStringList &lines)
{
    // Comes before the guard and the condition so that a healthy attribute still reveals the drive
    // type. A later matching rule with a type overwrites an earlier one.
    if (rule.type)
        toldType = QString::fromUtf16(rule.type);
    if (!guardHolds(rule.guard, n))
        return std::nullopt;
    const auto needsT = [](Number number) { return number == Number::T || number == Number::Count; };
    // The amount counts as well as the condition: the Vendor Specific rule judges W but deducts T.
    // A Fixed amount reads no number, so it needs no T of its own.
    const bool readsT = needsT(rule.judged) || (rule.amount != Amount::Fixed && needsT(rule.amountOf));
    // Checked only after the guard, so an unreadable raw value does no harm to a rule that is not
    // judged. Otherwise the exception leaves calculateHealth and no result is produced for the
    // drive.
    if (readsT && !n.t)
        throw HealthEvaluationError("raw value of \"" + name.toStdString() + "\" is not hexadecimal");
    const double judged = numberOf(rule.judged, n);
    if (!holds(rule, judged, n))
        return std::nullopt;

    double deduction = 0;
    switch (rule.amount) {
    case Amount::None:
        break;
    case Amount::Fixed:
        deduction = rule.multiplier;
        break;
    case Amount::Scaled:
        // The default floor is minus infinity, which leaves the scaled amount as it is; only a
        // rule that sets atLeast is raised.
        deduction = std::max(rule.atLeast, numberOf(rule.amountOf, n) * rule.multiplier / rule.divisor);
        break;
    case Amount::HundredMinus:
        deduction = 100 - numberOf(rule.amountOf, n);
        break;
    case Amount::Age:
        // The band is chosen by the judged number, not by amountOf, and the Line::Age case uses
        // the same call, so stars and deduction agree.
        deduction = ageBand(judged).deduction;
        break;
    }

    switch (rule.line) {
    case Line::None:
        break;
    case Line::Plain:
        lines.append(name + u" is having an Issue\n"_s);
        break;
    case Line::Critical:
        lines.append(u"***"_s + name + u" is having an Issue\n"_s);
        break;
    case Line::SsdLifeLeft:
        lines.append(QStringLiteral("SSD Life Left is having an Issue\n"));
        break;
    case Line::Age:
        lines.append(QString::fromUtf16(ageBand(judged).stars) + u"This drive is getting old, the "_s + name
            + u" has reached "_s + integerText(rule.judged, n) + u'\n');
        break;
    }
    // A returned 0 still means that the rule held; nullopt means that it did not.
    return deduction;
}

const QString &issuesIntroduction()
{
    static const QString text = QStringLiteral(
        "There are some issues with your hard drive. Be sure to check in with your local technician with this "
        "drive\n\nThe issues listed with a * are critical and should be addressed.\n\nHere are the list of "
        "issues:\n\n");
    return text;
}

const QString &noIssuesText()
{
    static const QString text = QStringLiteral(
        "There are no issues with your drive. The drive is in perfect health. Always be sure to back up "
        "your data regardless of the displayed Hard drive health");
    return text;
}

} // namespace

// The list is separate from the rule tables and calculateHealth does not read it. It also has
// names without a rule, such as "Error Detection", and repeats "Critical Warning" and "Power on
// Hours", so its length is not a count of distinct names.
const QStringList &evaluatedNames()
{
    static const QStringList names {
        u"Read Error Rate"_s,
        u"Percentage Used"_s,
        u"Available Spare"_s,
        u"Vendor Specific"_s,
        u"231"_s,
        u"Available Reserve Space"_s,
        u"Uncorrectable Error Count"_s,
        u"Critical Warning"_s,
        u"Grown Bad Blocks"_s,
        u"Power-On Hours"_s,
        u"Power-on Hours"_s,
        u"Power On Hours"_s,
        u"Program Fail Count (Total)"_s,
        u"Runtime Bad Block (Total)"_s,
        u"Wear Leveling Count"_s,
        u"Used Reserved Block Count (Total)"_s,
        u"Used Reserved Block Count (Chip)"_s,
        u"Spin Up Time"_s,
        u"Reallocated Sectors Count"_s,
        u"Seek Error Rate"_s,
        u"Spin Retry Count"_s,
        u"End-to-End Error Count"_s,
        u"End-to-End Error"_s,
        u"Reallocation Event Count"_s,
        u"Current Pending Sector Count"_s,
        u"Off-Line Uncorrectable Sector Count"_s,
        u"Write Error Rate"_s,
        u"Number of Valid Spare Blocks"_s,
        u"Remaining Life Percentage"_s,
        u"Remain Life"_s,
        u"Uncorrectable Sectors Count"_s,
        u"Power on Hours"_s,
        u"SSD Wear Indicator"_s,
        u"Power On Time Count"_s,
        u"Critical Warning"_s,
        u"Unsafe Shutdowns"_s,
        u"Media and Data Integrity Errors"_s,
        u"Super cap Status"_s,
        u"Error Detection"_s,
        u"Power on Hours"_s,
        u"Bad Block Count"_s,
        u"SSD Life Left"_s,
        u"Spin-Up Time"_s,
        u"Uncorrectable Sector Count"_s,
        u"Number of CRC Error"_s,
        u"Power-on Count"_s,
        u"Media Wearout Indicator"_s,
    };
    return names;
}

// Deductions add up over the attributes, and names without rules deduct nothing. A raw value that
// a rule needs but cannot read ends the call with HealthEvaluationError.
HealthResult calculateHealth(const AttributeMap &attributes, const QString &ownType)
{
    // Built on the first call and shared by later ones; the stored row pointers stay valid because
    // the tables are static too.
    static const RuleIndex first = indexByName(firstGroup());
    static const RuleIndex second = indexByName(secondGroup());

    double health = 100.0;
    QStringList lines;
    QString toldType;
    for (const auto &[name, entry] : attributes) {
        const Numbers n = readNumbers(entry);
        double deduction = 0;
        if (const auto *rules = rulesFor(first, name)) {
            for (const Rule *rule : *rules) {
                // Plain assignment is enough because the rows of one name exclude each other, so
                // at most one returns a value.
                if (const auto d = apply(*rule, name, n, toldType, lines))
                    deduction = *d;
            }
        }
        if (n.value != n.worst) {
            if (const auto *rules = rulesFor(second, name)) {
                for (const Rule *rule : *rules)
                    deduction = apply(*rule, name, n, toldType, lines).value_or(0);
            }
        }
        health -= deduction;
    }
    HealthResult result;
    // Single deductions can exceed 100, such as 599.4 for 1000 pending sectors, and L can be
    // infinite; the result then stops at 1 rather than 0.
    result.health = std::clamp(health, 1.0, 100.0);
    // Each line ends in a newline of its own, so after joining, the comma stands at the start of
    // the next line.
    result.issues = lines.isEmpty() ? noIssuesText() : issuesIntroduction() + u'[' + lines.join(u", ") + u']';
    // A type given by the caller wins over the one told by the attribute names, which are only a
    // fallback.
    result.type = !ownType.isEmpty() ? ownType : !toldType.isEmpty() ? toldType : QStringLiteral("Unknown");
    return result;
}

// Writes the shortest decimal digits that read back as the same number, with a point whatever the
// locale and never an exponent.
QString healthText(double health)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, health, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, ec == std::errc() ? end - buffer : 0);
    // Whole numbers come out without a point, so 97 becomes "97.0" while 98.5 stays as it is;
    // "nan" and "inf" must not get a decimal part.
    if (!text.contains(u'.') && !text.contains(u"nan") && !text.contains(u"inf"))
        text += u".0";
    return text;
}
