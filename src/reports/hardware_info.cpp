/*
 * Joins the gathered computer facts with the drive lists and contact details held in Api into one
 * flat record, then turns that record into printable lines. The second step reads only the record,
 * so the text can be built without either source.
 */
#include "hardware_info.h"

#include "state/api.h"

namespace reports {

namespace {

// QList::first() must not be called on an empty list, hence the check; an empty result later
// prints as a label with nothing after it.
QString first(const QStringList &list)
{
    return list.isEmpty() ? QString() : list.first();
}

} // namespace

HardwareInfo makeHardwareInfo(const ComputerFacts &facts, const Api &api)
{
    HardwareInfo info;
    info.computerName = facts.computerName;
    // Joined without a separator: "Windows " and "10" give "Windows 10", but "Windows" and "10"
    // give "Windows10".
    info.operatingSystem = facts.windowsName + facts.windowsRelease;
    info.ramGigabytes = facts.ramGigabytes;
    info.cpuName = facts.cpuName;
    info.cpuSpeed = facts.cpuSpeed;
    info.osDriveLetter = first(api.driveLetters);
    info.osDriveName = first(api.driveNames);
    // The serial number comes from the facts and the other drive fields from Api, so entry 0 must
    // mean the same drive in both.
    info.osDriveSerialNumber = first(facts.driveSerialNumbers);
    info.osDriveCapacity = first(api.driveCapacities);
    info.osDriveType = first(api.driveTypes);
    info.osDriveFreeSpace = first(api.driveFreeSpaces);
    info.customerEmail = api.userEmail;
    info.customerPhoneNumber = api.phoneNumber;
    return info;
}

QStringList buildHardwareInfoText(const HardwareInfo &info)
{
    return {
        QStringLiteral("Computer Name: ") + info.computerName,
        QStringLiteral("Operating System: ") + info.operatingSystem,
        QStringLiteral("RAM Installed: ") + QString::number(info.ramGigabytes) + QStringLiteral(" GB"),
        QStringLiteral("CPU Installed: ") + info.cpuName,
        QStringLiteral("CPU Speed: ") + info.cpuSpeed,
        QStringLiteral("Operating System Drive Letter: ") + info.osDriveLetter,
        QStringLiteral("Operating System Drive Name: ") + info.osDriveName,
        QStringLiteral("Operating System Drive Serial Number: ") + info.osDriveSerialNumber,
        QStringLiteral("Operating System Drive Capacity: ") + info.osDriveCapacity,
        QStringLiteral("Operating System Drive Type: ") + info.osDriveType,
        QStringLiteral("Operating System Drive: ") + info.osDriveFreeSpace,
        QStringLiteral("Customer Email: ") + info.customerEmail,
        QStringLiteral("Customer Phone Number: ") + info.customerPhoneNumber,
    };
}

} // namespace reports
