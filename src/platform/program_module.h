#pragma once

#include <QString>

namespace platform {

// The entry `entry` of the library `fileName` in the program's folder, loaded once and kept
// for the life of the process. Throws std::runtime_error with the loader's reason when the
// library or the entry cannot be found.
QFunctionPointer programModuleEntry(const QString &fileName, const char *entry);

} // namespace platform
