#pragma once

#include <QString>
#include <optional>

namespace records {

// Chosen once at the start of the window and of the commands that keep data: when the
// machine-wide folder cannot be made or written and the user's own folder can, the user's own
// is used from then on and the line that says so is returned (nothing otherwise).
std::optional<QString> chooseDataFolder();
// The line `chooseDataFolder` gave, for the main page; empty when none was given.
QString dataFolderNotice();

} // namespace records
