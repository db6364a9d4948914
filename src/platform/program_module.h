#pragma once

#include <QString>

namespace platform {

// The entry `entry` of the library `name` in the program's folder ("libNAME.so" on Linux,
// "NAME.dll" on Windows), loaded once and kept for the life of the process. Throws std::runtime_error with the loader's
// reason when the library or the entry cannot be found.
QFunctionPointer programModuleEntry(const QString &name, const char *entry);

} // namespace platform
