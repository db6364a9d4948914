#pragma once

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The application state: one instance for the whole process, made on first use and
// never released. Tests make their own instances and pass them where a function
// takes an `Api&`.
struct Api {
    static Api &instance();

    QString userEmail;
    QString phoneNumber;
    QString computerId;
    QString talmiraTag;
    // Per-drive lists, parallel by drive in the drive library's order; element 0 is
    // the first drive listed, presented as the operating-system drive.
    QStringList driveLetters;
    QStringList driveNames;
    QStringList driveHealths;
    QStringList diskNumbers;
    QStringList driveCapacities;
    QStringList driveFreeSpaces;
    QStringList driveTotalSpaces;
    // Not per drive: every health evaluation appends the drive's type.
    QStringList driveTypes;
    QStringList driveTemperatures;
    bool hasBattery = false;
    qint64 batteryHealth = 0;
    qint64 batteryDesignCapacity = 0;
    qint64 batteryId = 0;
    bool contactOptionsMode = false;
    // The latest health evaluation's drive type; never read back into another evaluation.
    QString currentDriveType = QStringLiteral("Unknown");
    QSet<QString> driveKeys;

    // Empties the nine per-drive lists and the key set before a rebuild of the drive records.
    void clearDriveLists();

    // The local records (defined in zovrek_records; see records/profile.h and
    // records/data_log.h for what each reads, writes and throws).
    void readDataFromFile();
    void saveDataLogToFile(bool navigate, const std::function<void()> &place = {});
    void saveLogToFile();

    // The version the maker publishes, cut out of the version file on the download host;
    // no value (and a line in the error log) when it cannot be had.
    QCoro::Task<std::optional<QString>> getUpdateVersion();
    // Carries an earlier installation's settings file and profile into this state and makes
    // the data folder; never throws (defined with the earlier-installation code).
    QCoro::Task<void> getOldZovrekInfo();
};
