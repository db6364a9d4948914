#include "textfile.h"

#include "platform/file_write.h"

#include <QDir>
#include <QFileInfo>

namespace metrics {

std::optional<QString> textfileFolderProblem(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("the folder %1 does not exist").arg(folder);
    if (!info.isDir())
        return QStringLiteral("%1 is not a folder").arg(folder);
    if (!info.isWritable())
        return QStringLiteral("the folder %1 is not writable").arg(folder);
    return std::nullopt;
}

std::optional<QString> writeTextfile(const QString &folder, const QByteArray &content)
{
    // Written beside the old file under a hidden name, which the collector's *.prom never reads.
    return platform::replaceFile(
        QDir(folder).filePath(QLatin1String(textfileName)), content, platform::kSharedFileMode);
}

} // namespace metrics
