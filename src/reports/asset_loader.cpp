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
    // The build puts the assets beside the program; the package puts the program in
    // /usr/lib/zovrek and the assets in /usr/share/zovrek. Never the source folder: an
    // installed program must not depend on a tree that happens to be on the build machine.
    QStringList folders;
    if (QCoreApplication::instance()) {
        const QDir programFolder(QCoreApplication::applicationDirPath());
        folders << programFolder.path()
                << QDir::cleanPath(programFolder.filePath(QStringLiteral("../../share/zovrek")));
    }
    return assetsFrom(folders);
}

} // namespace reports
