#pragma once

#include <QString>

namespace platform {

enum class KnownFolder { Temporary, Documents };

// The user's temporary or documents folder, with "/" separators.
QString knownFolder(KnownFolder folder);

// Tests point the Windows column at a Windows-like folder; an empty path restores the lookup.
void setKnownFolderForTesting(KnownFolder folder, const QString &path);

// The folder `levels` above `path`, which may use either separator. Going up past the root
// stays at the root ("C:/" or "/"), as Windows does.
QString ancestorFolder(const QString &path, int levels);

} // namespace platform
