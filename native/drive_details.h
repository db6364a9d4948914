// libworking, beside the drive list: what names a drive to the rest of the machine and what it
// is, for the drives of the latest initializeDrives list: its kernel name (as node_exporter's
// `device` label has it), protocol, firmware and capacity.
#ifndef ZOVREK_DRIVE_DETAILS_H
#define ZOVREK_DRIVE_DETAILS_H

#include "cdata_array.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    ZOVREK_PROTOCOL_OTHER = 0, // SCSI, a USB bridge, or not known
    ZOVREK_PROTOCOL_ATA = 1,
    ZOVREK_PROTOCOL_NVME = 2,
};

// One drive. Texts are UTF-8 and never null; "" when not known, as is a size of 0.
typedef struct CDriveDetails {
    char *device; // the kernel's name of the disk: "sda", "nvme0n1"
    char *firmware;
    uint64_t sizeBytes;
    int32_t protocol;
} CDriveDetails;

// One entry per drive, index for index with the latest initializeDrives list.
typedef struct CDriveDetailsArray {
    CDriveDetails *drives;
    int32_t count;
} CDriveDetailsArray;

// Null only when memory runs out. Free with FreeDriveDetails, once.
ZOVREK_NATIVE_EXPORT CDriveDetailsArray *GetDriveDetails(void);
ZOVREK_NATIVE_EXPORT void FreeDriveDetails(CDriveDetailsArray *details);

typedef CDriveDetailsArray *(*GetDriveDetailsFn)(void);
typedef void (*FreeDriveDetailsFn)(CDriveDetailsArray *);

#ifdef __cplusplus
}

static_assert(offsetof(CDriveDetails, device) == 0);
static_assert(offsetof(CDriveDetails, firmware) == 8);
static_assert(offsetof(CDriveDetails, sizeBytes) == 16);
static_assert(offsetof(CDriveDetails, protocol) == 24);
static_assert(sizeof(CDriveDetails) == 32);
static_assert(offsetof(CDriveDetailsArray, count) == 8);
#endif

#endif
