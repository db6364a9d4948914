#pragma once

#include <QString>
#include <QStringList>

struct Api;

namespace reports {

// The hardware facts the computer report prints, as the hardware information text gives
// them (memory already in whole decimal gigabytes).
struct ComputerFacts {
    QString computerName;
    QString windowsName;
    QString windowsRelease;
    qint64 ramGigabytes = 0;
    QString cpuName;
    QString cpuSpeed;
    QStringList driveSerialNumbers;
};

// The thirteen facts of the computer information report.
struct HardwareInfo {
    QString computerName;
    QString operatingSystem;
    qint64 ramGigabytes = 0;
    QString cpuName;
    QString cpuSpeed;
    QString osDriveLetter;
    QString osDriveName;
    QString osDriveSerialNumber;
    QString osDriveCapacity;
    QString osDriveType;
    QString osDriveFreeSpace;
    QString customerEmail;
    QString customerPhoneNumber;

    friend bool operator==(const HardwareInfo &, const HardwareInfo &) = default;
};

// The operating-system drive is the first one listed; with no drive (or no serial number)
// its entries are empty.
HardwareInfo makeHardwareInfo(const ComputerFacts &facts, const Api &api);

// The report's thirteen fact lines, in print order.
QStringList buildHardwareInfoText(const HardwareInfo &info);

} // namespace reports
