#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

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
};
// What fills and saves this state lives with its own module, beside its definition:
// records::readDataFromFile (records/profile.h), records::saveDataLogToFile
// (records/data_log.h), records::saveLogToFile (records/logger.h), getUpdateVersion
// (app/maintenance_script.h) and getOldZovrekInfo (computer/earlier_installation.h).
