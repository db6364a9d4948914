#pragma once

#include <QString>
#include <QStringList>

// The serial number of every drive of the drive library's latest list, in its order, read
// through the library's serial entry point (native/drive_serials.h). An empty list when the
// library at `libraryPath` lacks that entry point.
QStringList readDriveSerials(const QString &libraryPath);
