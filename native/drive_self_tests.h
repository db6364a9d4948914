// libworking, beside the drive list: the drive's own self-tests. A drive is named by its serial
// number as sendDriveSerials gives it, and must be in a list read before (initializeDrives).
// The maker's Windows library has no such entry: a caller that cannot resolve these hides the
// feature.
#ifndef ZOVREK_DRIVE_SELF_TESTS_H
#define ZOVREK_DRIVE_SELF_TESTS_H

#include "cdata_array.h"

#ifdef __cplusplus
extern "C" {
#endif

// The kinds of test, also as bits of CSelfTestStatus.offeredKinds.
enum {
    ZOVREK_SELF_TEST_SHORT = 1,
    ZOVREK_SELF_TEST_LONG = 2,
    ZOVREK_SELF_TEST_CONVEYANCE = 4,
};

// What became of a test in the log.
enum {
    ZOVREK_SELF_TEST_PASSED = 0,
    ZOVREK_SELF_TEST_FAILED = 1,
    ZOVREK_SELF_TEST_ABORTED = 2, // by the host, a reset or a command that stopped it
    ZOVREK_SELF_TEST_RUNNING = 3,
    ZOVREK_SELF_TEST_UNKNOWN_RESULT = 4, // a code the standard does not give; `code` holds it
};

// The drive now.
enum {
    ZOVREK_SELF_TEST_IDLE = 0, // no test running; the log says how the last one ended
    ZOVREK_SELF_TEST_IN_PROGRESS = 1, // a test runs; percentRemaining says how far
    ZOVREK_SELF_TEST_ASLEEP = 2, // in standby and not woken: nothing was read
    ZOVREK_SELF_TEST_UNAVAILABLE = 3, // no self-tests here; `message` says why
};

// One entry of the drive's self-test log, newest first. `kind`: one of the kinds above, 0 for
// another (offline, vendor); `typeText` and `resultText` as the drive's tool words them.
// `failingLba` -1 and `powerOnHours` -1 when the entry gives none.
typedef struct CSelfTestEntry {
    int32_t kind;
    int32_t result;
    int32_t code;
    int32_t powerOnHours;
    int64_t failingLba;
    char *typeText;
    char *resultText;
} CSelfTestEntry;

typedef struct CSelfTestStatus {
    int32_t state;
    int32_t percentRemaining; // of the running test, else -1
    int32_t runningKind; // of the running test when the drive says, else 0
    int32_t offeredKinds; // bits of the kinds the drive offers
    int32_t entryCount;
    CSelfTestEntry *entries;
    char *message; // UTF-8, "" unless UNAVAILABLE
} CSelfTestStatus;

// Options of GetDriveSelfTestStatus: ZOVREK_LEAVE_SLEEPERS_ASLEEP (cdata_array.h) polls without
// spinning up a disk in standby.
// Null only when memory runs out. Free with FreeDriveSelfTestStatus, once.
ZOVREK_NATIVE_EXPORT CSelfTestStatus *GetDriveSelfTestStatus(const char *serial, int32_t options);
ZOVREK_NATIVE_EXPORT void FreeDriveSelfTestStatus(CSelfTestStatus *status);

// 0 when the drive took the command; else 1 and the reason, one line of UTF-8, in `buffer`.
// A start is refused while a test runs on the drive, and on a disk in standby.
ZOVREK_NATIVE_EXPORT int32_t StartDriveSelfTest(const char *serial, int32_t kind, char *buffer, int32_t size);
ZOVREK_NATIVE_EXPORT int32_t AbortDriveSelfTest(const char *serial, char *buffer, int32_t size);

typedef CSelfTestStatus *(*GetDriveSelfTestStatusFn)(const char *, int32_t);
typedef void (*FreeDriveSelfTestStatusFn)(CSelfTestStatus *);
typedef int32_t (*StartDriveSelfTestFn)(const char *, int32_t, char *, int32_t);
typedef int32_t (*AbortDriveSelfTestFn)(const char *, char *, int32_t);

#ifdef __cplusplus
}

static_assert(offsetof(CSelfTestEntry, failingLba) == 16);
static_assert(offsetof(CSelfTestEntry, typeText) == 24);
static_assert(sizeof(CSelfTestEntry) == 40);
static_assert(offsetof(CSelfTestStatus, entries) == 24);
static_assert(offsetof(CSelfTestStatus, message) == 32);
static_assert(sizeof(CSelfTestStatus) == 40);
#endif

#endif
