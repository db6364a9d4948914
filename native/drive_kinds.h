// libworking, beside the drive list and attribute entry points: what each drive is, from its
// own report (the protocol it speaks and its rotation rate), so that a caller never has to
// guess the type of one drive from the attributes of another.
#ifndef ZOVREK_DRIVE_KINDS_H
#define ZOVREK_DRIVE_KINDS_H

#include "cdata_array.h"

#ifdef __cplusplus
extern "C" {
#endif

// One text per drive of the latest initializeDrives list, in its order, in `texts`: "Nvme SSD",
// "HDD", "Sata SSD", "SSD", or "" when the drive's report does not tell. The other columns
// are present and empty, as in the drive list. Freed with freeInitializeCDataArray. Null only
// when memory runs out.
ZOVREK_NATIVE_EXPORT CDataArray *sendDriveKinds(void);

typedef CDataArray *(*SendDriveKindsFn)(void);

#ifdef __cplusplus
}
#endif

#endif
