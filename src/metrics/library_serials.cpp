#include "library_serials.h"

#include <QLibrary>
#include <drive_serials.h>

QStringList readDriveSerials(const QString &libraryPath)
{
    // The same path as the drive library's binding, so this is the same loaded library and
    // its latest list.
    QLibrary library(libraryPath);
    auto sendSerials = reinterpret_cast<SendDriveSerialsFn>(library.resolve("sendDriveSerials"));
    auto freeArray = reinterpret_cast<FreeCDataArrayFn>(library.resolve("freeInitializeCDataArray"));
    QStringList serials;
    if (!sendSerials || !freeArray)
        return serials;
    CDataArray *array = sendSerials();
    if (!array)
        return serials;
    for (int32_t i = 0; i < array->count; ++i)
        serials.append(array->texts && array->texts[i] ? QString::fromUtf8(array->texts[i]) : QString());
    freeArray(array);
    return serials;
}
