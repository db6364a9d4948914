#pragma once

#include "reports/asset_loader.h"
#include "reports/page_format.h"

#include <QSizeF>
#include <QString>
#include <vector>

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

// The four sheets a report can be asked for, with their size in points.
struct SheetCase {
    const char *what;
    reports::PageFormat format;
    QSizeF sheet;
};
inline std::vector<SheetCase> sheetCases()
{
    using reports::PageFormat;
    return {
        { "A4", PageFormat::a4(), { 595.28, 841.89 } },
        { "Letter", PageFormat::letter(), { 612, 792 } },
        { "A4 landscape", PageFormat::a4().landscape(), { 841.89, 595.28 } },
        { "Letter landscape", PageFormat::letter().landscape(), { 792, 612 } },
    };
}
