#include "textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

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
    const QString path = QDir(folder).filePath(QLatin1String(textfileName));
    // The temporary file is named zovrek.prom.XXXXXX, which the collector's *.prom never reads.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    const auto readableByAll
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // Leaving without commit() removes the temporary file.
    if (!file.setPermissions(readableByAll) || file.write(content) != content.size())
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    if (!file.commit())
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return std::nullopt;
}

} // namespace metrics
