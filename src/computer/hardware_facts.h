#pragma once

#include "platform/platform.h"

#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>
#include <stdexcept>

// The hardware information text is missing, not UTF-8, or the library would not load.
class HardwareInfoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The computer's facts as the drive library's GetDriveInfo writes them: one text of
// "|"-separated pieces (serial lines, memory bytes, processor speed, computer name,
// version text, processor name). A missing piece reads "Unknown"; pieces are not trimmed.
struct HardwareFacts {
    QStringList driveSerialNumbers;
    QString ramBytesText;
    QString cpuSpeed;
    QString computerName;
    QString osBuild;
    QString cpuName;
    QString windowsRelease;
    QString windowsName;
};

struct WindowsReleaseRow {
    const char *build;
    const char *release;
    const char *name;
};

// Matched whole and case-sensitive, top to bottom. "21H2" and "22H2" were used by both
// Windows 10 and 11, so the name belongs to the build, not to the release.
std::span<const WindowsReleaseRow> windowsReleaseTable();

// Fills windowsRelease and windowsName from osBuild. A version text that is not a Windows
// version number at all (Linux writes its os-release name) names itself with an empty
// release; a missing piece and an unlisted version number give "unknown" for both.
void lookUpWindowsRelease(HardwareFacts &facts, bool osBuildPresent);

HardwareFacts parseHardwareText(const QString &text);

// Decimal gigabytes, rounded down: the bytes integer-divided by 1000000000. Throws
// HardwareInfoError when the text is not a whole number ("Unknown" included).
qint64 ramGigabytes(const QString &ramBytesText);

// One GetDriveInfo call through the given binding set's library: a zero-filled buffer of
// 4096 bytes, read up to its first zero byte as strict UTF-8. Throws HardwareInfoError.
// `lsblkDiskSerials`: the serial numbers a drive pass just took from its own lsblk run
// (DrivePass); given, the library's GetDriveInfoOfDisks takes them instead of running lsblk.
HardwareFacts gatherHardwareFacts(platform::BindingSet set = platform::BindingSet::MainAndStartup,
    const std::optional<QByteArrayList> &lsblkDiskSerials = std::nullopt);
