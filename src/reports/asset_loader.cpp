#include "asset_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace reports {

namespace {

std::optional<QByteArray> readWhole(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

AssetLoader assetsFrom(const QStringList &folders)
{
    return [folders](const QString &path) -> std::optional<QByteArray> {
        // An asset path never climbs out of its folder, whatever a caller passes.
        if (QDir::isAbsolutePath(path) || QDir::cleanPath(path).startsWith(QLatin1String("..")))
            return std::nullopt;
        if (auto bytes = readWhole(QStringLiteral(":/") + path))
            return bytes;
        for (const QString &folder : folders) {
            if (auto bytes = readWhole(QDir(folder).filePath(path)))
                return bytes;
        }
        return std::nullopt;
    };
}

AssetLoader applicationAssets()
{
    QStringList folders;
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
    folders << QStringLiteral(ZOVREK_SOURCE_DIR);
    return assetsFrom(folders);
}

} // namespace reports
