#include "program_module.h"

#include "platform.h"

#include <QLibrary>
#include <stdexcept>

namespace platform {

QFunctionPointer programModuleEntry(const QString &name, const char *entry)
{
    // QLibrary adds the platform's prefix and suffix to a name without one, and keeps a loaded
    // library until the process ends; a second load only counts up.
    QLibrary library(programFolder() + QLatin1Char('/') + name);
    if (!library.load())
        throw std::runtime_error(library.errorString().toStdString());
    const QFunctionPointer found = library.resolve(entry);
    if (!found)
        throw std::runtime_error(library.errorString().toStdString());
    return found;
}

} // namespace platform
