#include "data_folder.h"

#include "platform/platform.h"

#include <QDir>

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

} // namespace records
