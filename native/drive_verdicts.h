// libworking's second entry point: each drive's own verdict on its health, beside the
// attribute records of cdata_array.h, for the drives of the latest initializeDrives list.
#ifndef ZOVREK_DRIVE_VERDICTS_H
#define ZOVREK_DRIVE_VERDICTS_H

#include "cdata_array.h"

#ifdef __cplusplus
extern "C" {
#endif

// smartctl's overall self-assessment of the drive.
enum {
    ZOVREK_VERDICT_UNKNOWN = 0, // the drive gave none
    ZOVREK_VERDICT_PASSED = 1,
    ZOVREK_VERDICT_FAILED = 2,
};

// One drive. `failing`: the names of the attributes at or below their threshold now (on an
// NVMe drive, the critical-warning bits that are set); `failedInPast`: those that were once.
// Names are UTF-8, as the attribute records name them.
typedef struct CDriveVerdict {
    int32_t verdict;
    int32_t failingCount;
    char **failing;
    int32_t failedInPastCount;
    char **failedInPast;
} CDriveVerdict;

// One entry per drive, index for index with the latest initializeDrives list; count 0
// before any list.
typedef struct CDriveVerdictArray {
    CDriveVerdict *drives;
    int32_t count;
} CDriveVerdictArray;

// Null only when memory runs out. Free with FreeDriveVerdicts, once.
ZOVREK_NATIVE_EXPORT CDriveVerdictArray *GetDriveVerdicts(void);
ZOVREK_NATIVE_EXPORT void FreeDriveVerdicts(CDriveVerdictArray *verdicts);

typedef CDriveVerdictArray *(*GetDriveVerdictsFn)(void);
typedef void (*FreeDriveVerdictsFn)(CDriveVerdictArray *);

#ifdef __cplusplus
}

static_assert(offsetof(CDriveVerdict, verdict) == 0);
static_assert(offsetof(CDriveVerdict, failingCount) == 4);
static_assert(offsetof(CDriveVerdict, failing) == 8);
static_assert(offsetof(CDriveVerdict, failedInPastCount) == 16);
static_assert(offsetof(CDriveVerdict, failedInPast) == 24);
static_assert(sizeof(CDriveVerdict) == 32);
static_assert(offsetof(CDriveVerdictArray, count) == 8);
#endif

#endif
