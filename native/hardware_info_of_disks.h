// libharddrive_info, beside GetDriveInfo: the same hardware text with the disks' serial numbers
// given by the caller (what libworking's sendLsblkDiskSerials kept of its pass's lsblk run), so
// that a pass and the hardware facts that follow it run lsblk once between them.
#ifndef ZOVREK_HARDWARE_INFO_OF_DISKS_H
#define ZOVREK_HARDWARE_INFO_OF_DISKS_H

#include "cdata_array.h"

#ifdef __cplusplus
extern "C" {
#endif

// As GetDriveInfo, with `serials` (`count` texts) in place of the serial numbers an lsblk run
// would give. A capture folder is read as GetDriveInfo reads it, and the serials are not used.
ZOVREK_NATIVE_EXPORT void GetDriveInfoOfDisks(const char *const *serials, int32_t count, char *buffer, int32_t size);

typedef void (*GetDriveInfoOfDisksFn)(const char *const *, int32_t, char *, int32_t);

#ifdef __cplusplus
}
#endif

#endif
