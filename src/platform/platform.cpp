/*
 * Works out the data folder, the program's own folder and the paths of the native libraries. Two
 * process-wide variables steer the answers: the platform, which starts as the compiled one and can
 * be switched at run time, and a flag that moves dataFolder() from the machine's folder to the
 * user's. Paths are built afresh on each call, so a change of either variable or of the
 * environment reaches later calls only.
 */
#include "platform.h"

#include "data_folder_choice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <stdexcept>

#ifdef Q_OS_WIN
#include <string>
#include <windows.h>
#endif

namespace platform {
namespace {
#ifdef Q_OS_WIN
Os g_current = Os::Windows;
#else
Os g_current = Os::Linux;
#endif
} // namespace

Os current()
{
    return g_current;
}
void setCurrentForTesting(Os os)
{
    g_current = os;
}

namespace {
bool g_userDataFolder = false;
}

QString dataFolder()
{
    return g_userDataFolder ? userDataFolder() : machineDataFolder();
}

QString userDataFolder()
{
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is to be ignored, as the XDG base directories say.
    if (!dataHome.isEmpty() && QDir::isAbsolutePath(dataHome))
        return dataHome + QStringLiteral("/Zovrek");
    return QDir::homePath() + QStringLiteral("/.local/share/Zovrek");
}

void useUserDataFolder()
{
    // Nothing here clears the flag again, and paths handed out earlier still name the machine
    // folder, so call this before the first dataFolder().
    g_userDataFolder = true;
}

QString machineDataFolder()
{
    const QString programData = qEnvironmentVariable("PROGRAMDATA");
    // Tested before the platform, so a set PROGRAMDATA decides on Linux too.
    if (!programData.isEmpty())
        return programData + QStringLiteral("/Zovrek");
    return current() == Os::Windows ? QStringLiteral("C:/ProgramData/Zovrek") : QStringLiteral("/var/lib/zovrek");
}

namespace {

QString programFile()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
#ifdef Q_OS_WIN
    // The module file name answers without a QCoreApplication too.
    std::wstring name(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    // The call returns 0 on failure and the buffer's size when the name was cut off. The empty
    // answer then makes folderOfProgramFile() throw.
    if (length == 0 || length >= name.size())
        return {};
    return QString::fromWCharArray(name.data(), static_cast<qsizetype>(length));
#else
    // /proc/self/exe answers without a QCoreApplication, which tests do not always have.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
#endif
}

} // namespace

QString folderOfProgramFile(const QString &programFile)
{
    const QString file = QDir::fromNativeSeparators(programFile);
    if (file.isEmpty() || !QDir::isAbsolutePath(file))
        throw std::runtime_error("the program's own folder cannot be found");
    // Works on the text alone, so the file need not exist: "/opt/tool/run" gives "/opt/tool".
    return QFileInfo(file).absolutePath();
}

QString programFolder()
{
    return folderOfProgramFile(programFile());
}

QString nativeLibraryPath(NativeLibrary library, BindingSet set)
{
    // A run-time test, not an #ifdef, so a Linux build can produce the Windows paths as well.
    if (current() == Os::Windows) {
        // This library has one fixed Windows path, whatever `set` or the environment says.
        if (library == NativeLibrary::HarddriveInfo)
            return QStringLiteral("C:\\ProgramData\\zovrek\\harddrive_info.dll");
        if (set == BindingSet::ReportPage)
            return qEnvironmentVariable("ProgramData") + QStringLiteral("\\Zovrek\\working.dll");
        return qEnvironmentVariable("PROGRAMDATA") + QStringLiteral("/zovrek/working.dll");
    }
    const QString file
        = library == NativeLibrary::Working ? QStringLiteral("libworking.so") : QStringLiteral("libharddrive_info.so");
    // `set` plays no part here: each binding set gets the same file beside the program.
    return programFolder() + QLatin1Char('/') + file;
}

} // namespace platform
