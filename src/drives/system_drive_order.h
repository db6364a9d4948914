#pragma once

#include "drive_data.h"

#include <QChar>
#include <QList>
#include <QString>

// The first drive listed is taken for the operating-system drive. On Linux our drive library
// already lists the disk under "/" first; on Windows the maker's library keeps its own order,
// so the disk whose letters hold the system drive's letter is moved first here. The others
// keep their order; without such a disk nothing moves.
void putSystemDriveFirst(QList<DriveData> &drives, QChar systemLetter);

// The letter of the Windows system drive: %SystemDrive% ("C:"), else C.
QChar windowsSystemDriveLetter(const QString &systemDrive);
