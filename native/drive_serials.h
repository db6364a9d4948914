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

// The serial numbers of the user's disks, system disk first, as the latest initializeDrives
// list's lsblk run gave them, in `texts`: what GetDriveInfoOfDisks (hardware_info_of_disks.h)
// takes, so that the hardware facts need not run lsblk again. Null when that list ran no lsblk
// (a capture folder), when there was no list yet, or when memory runs out. Freed with
// freeInitializeCDataArray.
ZOVREK_NATIVE_EXPORT CDataArray *sendLsblkDiskSerials(void);

typedef CDataArray *(*SendDriveSerialsFn)(void);

#ifdef __cplusplus
}
#endif

#endif
