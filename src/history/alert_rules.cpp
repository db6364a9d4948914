/*
 * Compares a drive's reading with the one before it and turns each worsening into an alert. The
 * checks run in a fixed order (health, critical issues, counters, verdict, temperature), and each
 * hands its alert to one local function that drops it when a mute matches. A value missing from
 * either reading skips the health, counter or temperature check. Separate helpers rank alert kinds
 * and shorten a long list of texts. The functions keep no state between calls, so the caller must
 * supply the previous reading.
 */
#include "alert_rules.h"

#include <QRegularExpression>
#include <cmath>
#include <iterator>

namespace history {
namespace {

// The damage counters: a count that grows means the drive lost more of itself.
struct CounterRule {
    Counter counter;
    const char *kind;
    const char *what; // the sentence's subject
};

constexpr CounterRule kCounterRules[] = {
    { Counter::Reallocated, "reallocated", "Reallocated sectors" },
    { Counter::Pending, "pending", "Pending sectors" },
    { Counter::Uncorrectable, "uncorrectable", "Uncorrectable sectors" },
    { Counter::MediaErrors, "media errors", "Media errors" },
};

QString healthText(double health)
{
    // Whole values lose the decimal: 97.0 gives "97", 96.5 gives "96.5".
    return QString::number(health, 'f', health == std::floor(health) ? 0 : 1);
}

// An issue line without the figures that move on every reading ("has reached 20001"), so
// an aging drive's line counts as new only when its stars change.
QString issueKey(const QString &line)
{
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    return QString(line).remove(digits).trimmed();
}

int integerSetting(const QProcessEnvironment &environment, const char *name, int fallback)
{
    // An unset variable reads as empty text, which toInt rejects, so it also ends in the fallback.
    bool ok = false;
    const int value = environment.value(QString::fromLatin1(name)).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

TemperatureLimits TemperatureLimits::fromEnvironment(const QProcessEnvironment &environment)
{
    TemperatureLimits limits;
    limits.hdd = integerSetting(environment, "ZOVREK_HDD_TEMP_LIMIT", limits.hdd);
    limits.ssd = integerSetting(environment, "ZOVREK_SSD_TEMP_LIMIT", limits.ssd);
    return limits;
}

int TemperatureLimits::limitFor(const QString &type) const
{
    // Matches "SSD", "Sata SSD" and "Nvme SSD"; everything else, "Unknown" included, gets the hard
    // disk limit.
    return type.contains(QStringLiteral("SSD")) ? ssd : hdd;
}

QList<Alert> raiseAlerts(
    const Reading *previous, const Reading &current, const TemperatureLimits &limits, const QList<Mute> &mutes)
{
    QList<Alert> alerts;
    if (!previous)
        return alerts;
    const QString drive = current.drive.label();
    // A mute must match both attribute and value to silence an alert. The value is also stored in
    // the alert, so that muting it later can use the same one.
    auto raise = [&](Alert alert, const QString &muteValue) {
        for (const Mute &mute : mutes) {
            if (mute.attribute == alert.attribute && mute.value == muteValue)
                return;
        }
        alert.muteValue = muteValue;
        alerts.append(std::move(alert));
    };

    // A drop from 98 to 97 raises an alert, one from 98 to 97.5 does not.
    if (previous->health && current.health && *previous->health - *current.health >= 1.0) {
        const QString before = healthText(*previous->health);
        const QString after = healthText(*current.health);
        raise({ QStringLiteral("health"), QStringLiteral("health"), before, after,
                  QStringLiteral("Health of %1 dropped from %2 % to %3 %").arg(drive, before, after) },
            after);
    }

    QStringList known;
    for (const QString &line : previous->criticalIssues)
        known.append(issueKey(line));
    for (const QString &line : current.criticalIssues) {
        const QString key = issueKey(line);
        if (known.contains(key))
            continue;
        // Remembering the key lets two current lines that differ only in their digits raise one
        // alert.
        known.append(key);
        const QString plain = QString(line).remove(QRegularExpression(QStringLiteral("^\\*+")));
        // The key serves as attribute and as mute value, so a muted issue stays silent while its
        // figures change.
        raise({ QStringLiteral("critical issue"), key, QString(), line,
                  QStringLiteral("New critical issue on %1: %2").arg(drive, plain) },
            key);
    }

    for (const CounterRule &rule : kCounterRules) {
        const auto before = previous->counter(rule.counter);
        const auto after = current.counter(rule.counter);
        // Only growth counts: a counter first seen now has nothing to compare with, and a lower
        // count passes silently.
        if (!before || !after || *after <= *before)
            continue;
        const QString afterText = QString::number(*after);
        raise({ QString::fromLatin1(rule.kind), QString::fromLatin1(rule.kind), QString::number(*before), afterText,
                  QStringLiteral("%1 on %2 grew from %3 to %4")
                      .arg(QString::fromLatin1(rule.what), drive, QString::number(*before), afterText) },
            afterText);
    }

    // Raised on the change into "failed", also from "unknown"; a drive that stays failed raises
    // nothing more.
    if (current.verdict == QLatin1String("failed") && previous->verdict != QLatin1String("failed")) {
        raise({ QStringLiteral("verdict"), QStringLiteral("verdict"), previous->verdict, current.verdict,
                  QStringLiteral("%1 reports itself as failing").arg(drive) },
            current.verdict);
    }

    const int limit = limits.limitFor(current.type);
    // Only the crossing counts: with a limit of 55, 55 to 56 raises an alert and 56 to 60 does
    // not.
    if (previous->temperature && current.temperature && *previous->temperature <= limit
        && *current.temperature > limit) {
        const QString after = QString::number(*current.temperature);
        // The mute value names the limit, not the temperature, so a mute holds for later crossings
        // until the limit changes.
        raise({ QStringLiteral("temperature"), QStringLiteral("temperature"), QString::number(*previous->temperature),
                  after,
                  QStringLiteral("Temperature of %1 rose to %2 °C, above the limit of %3 °C")
                      .arg(drive, after, QString::number(limit)) },
            QStringLiteral("above %1").arg(limit));
    }
    return alerts;
}

int alertSeverity(const QString &kind)
{
    // Listed from mildest to gravest, since the position plus one is the severity: "temperature"
    // gives 1, "verdict" 8.
    static const char *const order[] = { "temperature", "pending", "reallocated", "media errors", "uncorrectable",
        "health", "critical issue", "verdict" };
    for (int i = 0; i < static_cast<int>(std::size(order)); ++i) {
        if (kind == QLatin1String(order[i]))
            return i + 1;
    }
    return 0;
}

QStringList notificationTexts(const QStringList &worstFirst)
{
    if (worstFirst.size() <= 3)
        return worstFirst;
    // Relies on the caller's order, as the first text is taken for the worst.
    return { QStringLiteral("%1 new alerts: %2, ...").arg(worstFirst.size()).arg(worstFirst.first()) };
}

} // namespace history
