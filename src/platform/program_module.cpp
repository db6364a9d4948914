#include "program_module.h"

#include "platform.h"

#include <QLibrary>
#include <stdexcept>

namespace platform {

QFunctionPointer programModuleEntry(const QString &fileName, const char *entry)
{
    // QLibrary keeps a loaded library until the process ends; a second load only counts up.
    QLibrary library(programFolder() + QLatin1Char('/') + fileName);
    if (!library.load())
        throw std::runtime_error(library.errorString().toStdString());
    const QFunctionPointer found = library.resolve(entry);
    if (!found)
        throw std::runtime_error(library.errorString().toStdString());
    return found;
}

} // namespace platform
