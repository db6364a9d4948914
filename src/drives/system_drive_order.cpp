#include "system_drive_order.h"

#include <algorithm>

void putSystemDriveFirst(QList<DriveData> &drives, QChar systemLetter)
{
    const QChar letter = systemLetter.toUpper();
    const auto holdsSystem = [letter](const DriveData &drive) {
        // The fourth piece of the description: the volumes' letters without colons ("CD" or
        // "C D"), empty for a disk without a formatted volume.
        const QString letters = drive.description.section(QLatin1Char(':'), 3, 3).trimmed();
        return letters.toUpper().contains(letter);
    };
    const auto system = std::find_if(drives.begin(), drives.end(), holdsSystem);
    if (system != drives.end())
        std::rotate(drives.begin(), system, system + 1);
}

QChar windowsSystemDriveLetter(const QString &systemDrive)
{
    const QString trimmed = systemDrive.trimmed();
    if (!trimmed.isEmpty() && trimmed.at(0).isLetter())
        return trimmed.at(0).toUpper();
    return QLatin1Char('C');
}
