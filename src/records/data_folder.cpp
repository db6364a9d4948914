#include "data_folder.h"

#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>

namespace records {

QString profilePath()
{
    return platform::dataFolder() + QStringLiteral("/Zovrek.json");
}

QString dataLogPath()
{
    return platform::dataFolder() + QStringLiteral("/Datalog.json");
}

QString errorLogPath()
{
    return platform::dataFolder() + QStringLiteral("/log.txt");
}

bool makeDataFolder()
{
    return QDir().mkpath(platform::dataFolder());
}

QString dataFolderProblem()
{
    // The folder, or the nearest parent that exists when it is still to be made.
    QFileInfo place(platform::dataFolder());
    while (!place.exists() && !place.isRoot() && place.absolutePath() != place.absoluteFilePath())
        place = QFileInfo(place.absolutePath());
    if (place.exists() && place.isDir() && place.isWritable())
        return {};
    return QStringLiteral("Zovrek cannot write its data folder %1: it needs administrator rights. "
                          "Start Zovrek as administrator, then launch.")
        .arg(platform::dataFolder());
}

} // namespace records
