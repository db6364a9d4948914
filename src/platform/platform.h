#pragma once

#include <QString>

namespace platform {

// Which column of the platform table runs. The compile-time platform picks it; tests
// switch to the Windows column to check its command forms and paths through fakes.
enum class Os { Windows, Linux };
Os current();
void setCurrentForTesting(Os os);

// The one machine-wide data folder that every route into it resolves to:
// $PROGRAMDATA/Zovrek when PROGRAMDATA is set, else C:\ProgramData\Zovrek on Windows
// and /var/lib/zovrek on Linux.
QString dataFolder();

enum class NativeLibrary { Working, HarddriveInfo };
// The three binding sets each open the drive library by a path of their own on Windows.
enum class BindingSet { MainAndStartup, HardwarePage, ReportPage };
QString nativeLibraryPath(NativeLibrary library, BindingSet set = BindingSet::MainAndStartup);

// The folder that holds the running program.
QString programFolder();

} // namespace platform
