#include "platform.h"

#include <QDir>
#include <QFileInfo>

namespace platform {
namespace {
#ifdef Q_OS_WIN
Os g_current = Os::Windows;
#else
Os g_current = Os::Linux;
#endif
} // namespace

Os current() { return g_current; }
void setCurrentForTesting(Os os) { g_current = os; }

QString dataFolder()
{
    const QString programData = qEnvironmentVariable("PROGRAMDATA");
    if (!programData.isEmpty())
        return programData + QStringLiteral("/Zovrek");
    return current() == Os::Windows ? QStringLiteral("C:/ProgramData/Zovrek") : QStringLiteral("/var/lib/zovrek");
}

QString programFolder()
{
    // /proc/self/exe answers without a QCoreApplication, which tests do not always have.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return exe.exists() ? QFileInfo(exe.symLinkTarget()).absolutePath() : QDir::currentPath();
}

QString nativeLibraryPath(NativeLibrary library, BindingSet set)
{
    if (current() == Os::Windows) {
        if (library == NativeLibrary::HarddriveInfo)
            return QStringLiteral("C:\\ProgramData\\zovrek\\harddrive_info.dll");
        if (set == BindingSet::ReportPage)
            return qEnvironmentVariable("ProgramData") + QStringLiteral("\\Zovrek\\working.dll");
        return qEnvironmentVariable("PROGRAMDATA") + QStringLiteral("/zovrek/working.dll");
    }
    const QString file = library == NativeLibrary::Working ? QStringLiteral("libworking.so")
                                                           : QStringLiteral("libharddrive_info.so");
    return programFolder() + QLatin1Char('/') + file;
}

} // namespace platform
