#pragma once

#include "reports/asset_loader.h"

#include <QString>

// The assets as the repository holds them.
inline reports::AssetLoader repositoryAssets()
{
    return reports::assetsFrom({ QStringLiteral(ZOVREK_FIXTURES "/../..") });
}

// The repository's assets less those whose path starts with `missing`.
inline reports::AssetLoader assetsWithout(const QString &missing)
{
    return [all = repositoryAssets(), missing](const QString &path) -> std::optional<QByteArray> {
        if (path.startsWith(missing))
            return std::nullopt;
        return all(path);
    };
}
