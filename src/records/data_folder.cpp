#include "data_folder.h"

#include "data_folder_notice.h"
#include "platform/data_folder_choice.h"
#include "platform/file_write.h"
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
    const QString folder = platform::dataFolder();
    // A folder in the user's home holds one person's data; the machine-wide one is read by all.
    const QString home = QDir::homePath();
    const bool usersOwn = !home.isEmpty() && home != QLatin1String("/")
        && QDir::cleanPath(folder).startsWith(QDir::cleanPath(home) + QLatin1Char('/'));
    return platform::makeFolders(folder, usersOwn ? platform::kPrivateFolderMode : platform::kSharedFolderMode);
}

namespace {

QString &notice()
{
    static QString line;
    return line;
}

// The folder, or the nearest parent that exists when it is still to be made.
bool canWriteFolder(const QString &folder)
{
    QFileInfo place(folder);
    while (!place.exists() && !place.isRoot() && place.absolutePath() != place.absoluteFilePath())
        place = QFileInfo(place.absolutePath());
    return place.exists() && place.isDir() && place.isWritable();
}

} // namespace

std::optional<QString> chooseDataFolder()
{
    const QString machine = platform::machineDataFolder();
    // Neither can be written: the machine-wide one stays, and the steps name it as they fail.
    if (canWriteFolder(machine) || !canWriteFolder(platform::userDataFolder()))
        return std::nullopt;
    platform::useUserDataFolder();
    notice() = QStringLiteral("Zovrek cannot write %1 without administrator rights, so it keeps its data in %2.")
                   .arg(machine, platform::userDataFolder());
    return notice();
}

QString dataFolderNotice()
{
    return notice();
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
