#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace reports {

// Reads one of the application's assets by its path inside the program, such as
// "assets/Zovrek Logo pin.jpg"; no value when it cannot be had.
using AssetLoader = std::function<std::optional<QByteArray>(const QString &path)>;

// The assets built into the program as Qt resources (":/assets/..."), else the files under
// the given folders, tried in order.
AssetLoader assetsFrom(const QStringList &folders);

// Resources, then the program's own folder and the installed share folder beside it.
AssetLoader applicationAssets();

} // namespace reports
