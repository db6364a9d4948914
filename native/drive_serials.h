// libworking, beside the drive list and attribute entry points: the serial number of each
// drive, so that a caller can name a drive by more than its place in the list.
#ifndef ZOVREK_DRIVE_SERIALS_H
#define ZOVREK_DRIVE_SERIALS_H

#include "cdata_array.h"

#ifdef __cplusplus
extern "C" {
#endif

// One serial number per drive of the latest initializeDrives list, in its order, in `texts`
// ("" when the drive gives none); the other columns are present and empty, as in the drive
// list. Freed with freeInitializeCDataArray. Null only when memory runs out.
ZOVREK_NATIVE_EXPORT CDataArray *sendDriveSerials(void);

typedef CDataArray *(*SendDriveSerialsFn)(void);

#ifdef __cplusplus
}
#endif

#endif
