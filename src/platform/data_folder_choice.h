#pragma once

#include <QString>

// Where the data folder is when the machine-wide one cannot be written (defined with
// `platform::dataFolder`, which follows the choice).
namespace platform {

// The machine-wide folder, whatever has been chosen: $PROGRAMDATA/Zovrek when PROGRAMDATA is
// set, else C:\ProgramData\Zovrek on Windows and /var/lib/zovrek on Linux.
QString machineDataFolder();
// The user's own data folder: $XDG_DATA_HOME/Zovrek, else ~/.local/share/Zovrek.
QString userDataFolder();
// From now on every route into the data folder (`dataFolder`) names the user's own folder.
void useUserDataFolder();

} // namespace platform
