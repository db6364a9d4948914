/*
 * Calls the native hardware library through a function resolved by name and turns the text it
 * writes into a HardwareFacts value. The text is decoded strictly as UTF-8, cut at "|" by
 * parseHardwareText, and its build number is looked up for the system's name and release. An
 * unusable library or invalid UTF-8 throws HardwareInfoError, whereas pieces absent from a short
 * text read "Unknown".
 */
#include "hardware_facts.h"

#include <QLibrary>
#include <QStringDecoder>
#include <algorithm>
#include <cdata_array.h>
#include <cstring>
#include <hardware_info_of_disks.h>
#include <vector>

namespace {

// Builds are compared as whole strings, so "10.0.17763.55" finds its row and "10.0.17763" does
// not. A new row needs the build exactly as the library reports it.
constexpr WindowsReleaseRow releaseRows[] = {
    { "4.0.950", "", "unknown" },
    { "5.1.2600", "", "unknown" },
    { "6.0.6002", "", "unknown" },
    { "6.1.7600.16385", "", "unknown" },
    { "6.2.9200.16384", "", "unknown" },
    { "10.0.10240", "1507", "Windows 10" },
    { "10.0.10586", "1511", "Windows 10" },
    { "10.0.14393.1794", "1607", "Windows 10" },
    { "10.0.15063.674", "1703", "Windows 10" },
    { "10.0.16299.19", "1709", "Windows 10" },
    { "10.0.17134", "1803", "Windows 10" },
    { "10.0.17763.55", "1809", "Windows 10" },
    { "10.0.18362.239", "1903", "Windows 10" },
    { "10.0.18363", "1909", "Windows 10" },
    { "10.0.19041", "2004", "Windows 10" },
    { "10.0.19042", "20H2", "Windows 10" },
    { "10.0.19043", "21H1", "Windows 10" },
    { "10.0.19044", "21H2", "Windows 10" },
    { "10.0.19045", "22H2", "Windows 10" },
    { "10.0.22000", "21H2", "Windows 11" },
    // Written without the dot before 1042, exactly as listed: 10.0.22000.1042 does not match.
    { "10.0.220001042", "21H2", "Windows 11" },
    { "10.0.22621", "22H2", "Windows 11" },
    { "10.0.22631", "23H2", "Windows 11" },
};

constexpr int bufferSize = 4096;

} // namespace

std::span<const WindowsReleaseRow> windowsReleaseTable()
{
    return releaseRows;
}

namespace {

// Digits and dots ("10.0.19045"), blanks around allowed.
bool isVersionNumber(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // Splitting keeps empty parts, so "10..1" and "10.0." are refused.
    for (const QStringView part : trimmed.split(u'.')) {
        if (part.isEmpty() || !std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return false;
    }
    return true;
}

} // namespace

void lookUpWindowsRelease(HardwareFacts &facts, bool osBuildPresent)
{
    for (const WindowsReleaseRow &row : releaseRows) {
        if (facts.osBuild == QLatin1String(row.build)) {
            facts.windowsRelease = QString::fromLatin1(row.release);
            facts.windowsName = QString::fromLatin1(row.name);
            return;
        }
    }
    // A build that is no version number is taken as the system's name itself: "Debian 12" would
    // become windowsName with a null release. An unlisted number such as "10.0.1" falls through to
    // "unknown". The flag is needed because an absent piece reads "Unknown", which would otherwise
    // pass for a name.
    if (osBuildPresent && !facts.osBuild.isEmpty() && !isVersionNumber(facts.osBuild)) {
        facts.windowsName = facts.osBuild;
        facts.windowsRelease = QString();
        return;
    }
    facts.windowsRelease = QStringLiteral("unknown");
    facts.windowsName = QStringLiteral("unknown");
}

HardwareFacts parseHardwareText(const QString &text)
{
    // The pieces come in a fixed order: serial numbers, memory, CPU speed, computer name, build,
    // CPU name. Splitting an empty text still yields one piece, so at(0) below is valid.
    const QStringList pieces = text.split(QLatin1Char('|'));
    const auto piece
        = [&pieces](qsizetype index) { return index < pieces.size() ? pieces.at(index) : QStringLiteral("Unknown"); };
    HardwareFacts facts;
    facts.driveSerialNumbers = pieces.at(0).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    facts.ramBytesText = piece(1);
    facts.cpuSpeed = piece(2);
    facts.computerName = piece(3);
    facts.osBuild = piece(4);
    facts.cpuName = piece(5);
    // More than four pieces means that index 4, the build, was really delivered.
    lookUpWindowsRelease(facts, pieces.size() > 4);
    return facts;
}

qint64 ramGigabytes(const QString &ramBytesText)
{
    bool ok = false;
    const qint64 bytes = ramBytesText.toLongLong(&ok);
    if (!ok)
        throw HardwareInfoError("the installed memory is not a whole number: " + ramBytesText.toStdString());
    // Decimal gigabytes, cut to a whole number: 17179869184 bytes give 17.
    return bytes / 1000000000;
}

HardwareFacts gatherHardwareFacts(platform::BindingSet set, const std::optional<QByteArrayList> &lsblkDiskSerials)
{
    QLibrary library(platform::nativeLibraryPath(platform::NativeLibrary::HarddriveInfo, set));
    // resolve() loads the library when needed, so the null test below covers both a library that
    // cannot be loaded and one without this entry point.
    const auto getDriveInfo = reinterpret_cast<GetDriveInfoFn>(library.resolve("GetDriveInfo"));
    if (!getDriveInfo)
        throw HardwareInfoError(
            "the hardware information library cannot be used: " + library.errorString().toStdString());
    // An addition beside the entry point: a library without it runs lsblk itself.
    const auto ofDisks
        = lsblkDiskSerials ? reinterpret_cast<GetDriveInfoOfDisksFn>(library.resolve("GetDriveInfoOfDisks")) : nullptr;
    std::vector<char> buffer(bufferSize, '\0');
    if (ofDisks) {
        // The array holds bare pointers into the caller's byte arrays, so those must stay alive
        // and unchanged until the library call returns.
        std::vector<const char *> serials;
        for (const QByteArray &serial : *lsblkDiskSerials)
            serials.push_back(serial.constData());
        ofDisks(serials.data(), static_cast<int32_t>(serials.size()), buffer.data(), bufferSize);
    } else {
        getDriveInfo(buffer.data(), bufferSize);
    }
    // The facts are read once at start and again when the hardware page opens: the library
    // is not kept in memory between (it stays while another caller still holds it).
    library.unload();
    // strnlen stops at the buffer's end, so a text that fills all 4096 bytes without a terminator
    // is still read within bounds.
    const QByteArray bytes(buffer.data(), static_cast<qsizetype>(strnlen(buffer.data(), buffer.size())));
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw HardwareInfoError("the hardware information text is not valid UTF-8");
    return parseHardwareText(text);
}
