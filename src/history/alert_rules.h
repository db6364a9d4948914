#pragma once

#include "history_reading.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace history {

// The temperatures above which a drive raises an alert, in °C.
struct TemperatureLimits {
    int hdd = 55;
    int ssd = 70;

    // ZOVREK_HDD_TEMP_LIMIT and ZOVREK_SSD_TEMP_LIMIT; a value that is not a whole number
    // keeps the default.
    static TemperatureLimits fromEnvironment(const QProcessEnvironment &environment);
    int limitFor(const QString &type) const;
};

// One way a drive got worse between two readings.
struct Alert {
    QString kind; // "health", "critical issue", "reallocated", "pending", "uncorrectable",
                  // "media errors", "verdict", "temperature"
    QString attribute; // what a mute names: the kind, or the issue line for a critical issue
    QString before;
    QString after;
    QString text; // the plain sentence the notification shows
    QString muteValue; // the value a mute of this alert holds on to
};

// What the user muted on one drive: the attribute and the value it had then. An alert of
// that attribute that lands on the same value again raises nothing; any other value does.
struct Mute {
    QString attribute;
    QString value;
};

// How grave an alert of `kind` is, to put the worst first: a drive that reports itself
// failing above all, a temperature least; an unknown kind below every known one. Pure.
int alertSeverity(const QString &kind);

// What the notifications of alerts that arrive together say, given their texts worst first:
// each text, or, past three, one line that counts them and names the worst. Pure.
QStringList notificationTexts(const QStringList &worstFirst);

// The alerts `current` raises against the drive's `previous` reading (none without one),
// in rule order, leaving out what `mutes` covers. Pure.
QList<Alert> raiseAlerts(
    const Reading *previous, const Reading &current, const TemperatureLimits &limits, const QList<Mute> &mutes = {});

} // namespace history
