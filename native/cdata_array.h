// The record layout and entry points shared by the native drive libraries
// (libworking, libharddrive_info) and the program that loads them by path.
#ifndef ZOVREK_CDATA_ARRAY_H
#define ZOVREK_CDATA_ARRAY_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define ZOVREK_NATIVE_EXPORT __declspec(dllexport)
#else
#define ZOVREK_NATIVE_EXPORT __attribute__((visibility("default")))
#endif

// One array of columns, all of length `count`. For the drive list only `texts`
// (one description string per drive) and `count` carry data; the other columns
// are present and empty. For one drive's attributes every column has one entry
// per attribute: texts = names, rawValues = upper-case hexadecimal text.
typedef struct CDataArray {
    char **texts;
    int32_t *values;
    int32_t *ids;
    int32_t *worstValues;
    int32_t *thresholds;
    char **rawValues;
    int32_t count;
} CDataArray;

// libworking
ZOVREK_NATIVE_EXPORT CDataArray *initializeDrives(void);
ZOVREK_NATIVE_EXPORT void freeInitializeCDataArray(CDataArray *array);
// `driveIndex` is 0-based in the latest initializeDrives list; an index outside it
// gives an empty array (count 0), never a null pointer.
ZOVREK_NATIVE_EXPORT CDataArray *sendDynamicCDataArray(int32_t driveIndex);
ZOVREK_NATIVE_EXPORT void freeDynamicCDataArray(CDataArray *array);

// libworking, beside the entry points above. Options of a pass: with
// ZOVREK_LEAVE_SLEEPERS_ASLEEP a disk in standby is not spun up; it keeps its last reading.
#define ZOVREK_LEAVE_SLEEPERS_ASLEEP 1
ZOVREK_NATIVE_EXPORT CDataArray *initializeDrivesWithOptions(int32_t options);
// Why drive `driveIndex` of the latest list has no S.M.A.R.T. data, NUL-terminated in `buffer`;
// returns 1 for such a drive, 0 (and an empty text) for a drive that was read.
ZOVREK_NATIVE_EXPORT int32_t driveProblem(int32_t driveIndex, char *buffer, int32_t size);
// The latest pass: its problem lines (one per drive left out or without data) in `buffer`, and
// as the result why no drive could be read: 0 drives were read, 1 no smartctl, 2 no
// administrator rights, 3 no disk.
ZOVREK_NATIVE_EXPORT int32_t lastDrivePass(char *buffer, int32_t size);
// The kernel's names ("sdb") of the disks the latest pass left asleep, one a line, in `buffer`;
// returns how many.
ZOVREK_NATIVE_EXPORT int32_t lastSleepingDrives(char *buffer, int32_t size);

// libharddrive_info: writes the "|"-separated hardware text, NUL-terminated, into
// `buffer` (always leaving at least one zero byte).
ZOVREK_NATIVE_EXPORT void GetDriveInfo(char *buffer, int32_t size);

typedef CDataArray *(*InitializeDrivesFn)(void);
typedef void (*FreeCDataArrayFn)(CDataArray *);
typedef CDataArray *(*SendDynamicCDataArrayFn)(int32_t);
typedef void (*GetDriveInfoFn)(char *, int32_t);
typedef CDataArray *(*InitializeDrivesWithOptionsFn)(int32_t);
typedef int32_t (*TextQueryFn)(int32_t, char *, int32_t);
typedef int32_t (*LastDrivePassFn)(char *, int32_t);

#ifdef __cplusplus
}

static_assert(sizeof(void *) == 8, "the record layout is fixed for 64-bit programs");
static_assert(offsetof(CDataArray, texts) == 0);
static_assert(offsetof(CDataArray, values) == 8);
static_assert(offsetof(CDataArray, ids) == 16);
static_assert(offsetof(CDataArray, worstValues) == 24);
static_assert(offsetof(CDataArray, thresholds) == 32);
static_assert(offsetof(CDataArray, rawValues) == 40);
static_assert(offsetof(CDataArray, count) == 48);
#endif

#endif
