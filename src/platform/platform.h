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

// The folder that holds the running program, where its modules and libraries are looked
// for: never the current folder, where anyone may have put a library of the same name (an
// elevated process would load it). Throws std::runtime_error when the program's own file
// cannot be found.
QString programFolder();

// The folder of `programFile`, a program's full file name in the system's own form. Throws
// std::runtime_error for an empty or relative name, which would be read from the current folder.
QString folderOfProgramFile(const QString &programFile);

} // namespace platform
