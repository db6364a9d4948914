#pragma once

#include <QString>

namespace records {

// Every route into the data folder (documents, temporary, environment) names this one
// folder on a standard installation, so all of them resolve here instead of being
// rebuilt from the user's folders.
QString profilePath();
QString dataLogPath();
QString errorLogPath();

// Makes the data folder with any missing parents; false when it cannot be made.
bool makeDataFolder();

// The line the sign-in page shows before "launch" when the data folder cannot be written
// (it needs administrator rights); empty when it can.
QString dataFolderProblem();

} // namespace records
