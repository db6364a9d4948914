#pragma once

#include "drive_data.h"
#include "platform/platform.h"
#include "state/drive_wake.h"

#include <QByteArrayList>
#include <QCoro/QCoroTask>
#include <QLibrary>
#include <QList>
#include <QString>
#include <QStringList>
#include <cdata_array.h>
#include <drive_details.h>
#include <drive_kinds.h>
#include <drive_serials.h>
#include <drive_verdicts.h>
#include <optional>
#include <stdexcept>

struct Api;

// The drive library would not load, or lacks an entry point.
class DriveLibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why a pass has no drive with data to show.
enum class DrivePassOutcome { DrivesRead = 0, NoSmartctl = 1, NoRights = 2, NoDisk = 3 };

// One whole pass of the library: every drive with its attributes, and the problem lines of the
// pass (one per drive left out or without data), for the error log.
struct DrivePass {
    QList<DriveData> drives;
    QStringList problems;
    DrivePassOutcome outcome = DrivePassOutcome::DrivesRead;
    QStringList asleep; // the kernel's names of the disks left asleep, listed or not
    // The user's disks' serial numbers from the pass's own lsblk run, for the hardware facts
    // (gatherHardwareFacts); none when the pass ran no lsblk.
    std::optional<QByteArrayList> lsblkDiskSerials;
};

// The line the main page and `status` show when no drive could be read; empty when drives were.
QString drivePassOutcomeText(DrivePassOutcome outcome);

// Bindings to the native drive library (libworking). Every record it hands out is copied
// and then freed at once, so nothing here points into the library's memory.
class DriveLibrary {
public:
    // The library is opened at first use and held open; failures throw DriveLibraryError.
    explicit DriveLibrary(QString path);
    DriveLibrary(const DriveLibrary &) = delete;
    DriveLibrary &operator=(const DriveLibrary &) = delete;

    QString path() const { return m_path; }

    // The whole pass at once, under the library's lock: the one call a thread other than the
    // UI thread makes. The library is opened at the first pass; a library that will not load,
    // or lacks a required entry point, throws DriveLibraryError.
    DrivePass readAll(DriveWake wake);

private:
    template <typename Fn> Fn entry(Fn &cached, const char *name);

    // The library's raw entry points, each called by readAll under the lock.
    // One description string per drive, in the library's drive order.
    QStringList receivedInitializedVisualStudio(DriveWake wake);
    // The attribute names of drive `index`; the drive's other columns are left in the
    // five members below, replaced by each call.
    QStringList receivedDiskInformations(int index);
    // The drives' own verdicts for the latest description list, index for index; all unknown
    // when the library has no verdict entry (it is an addition beside the entries above).
    QList<DriveVerdict> receivedDriveVerdicts(int driveCount);

    QList<int> intArray;
    QList<int> idArray;
    QList<int> worstArray;
    QList<int> thresholdArray;
    QStringList rawValueList;

    QString m_path;
    QLibrary m_library;
    InitializeDrivesFn m_initializeDrives = nullptr;
    FreeCDataArrayFn m_freeInitialize = nullptr;
    SendDynamicCDataArrayFn m_sendDynamic = nullptr;
    FreeCDataArrayFn m_freeDynamic = nullptr;
    GetDriveVerdictsFn m_getVerdicts = nullptr;
    FreeDriveVerdictsFn m_freeVerdicts = nullptr;
    bool m_verdictsLookedUp = false;
    // Optional entry points: a library without them reads every disk and gives no reasons.
    InitializeDrivesWithOptionsFn m_initializeWithOptions = nullptr;
    TextQueryFn m_driveProblem = nullptr;
    LastDrivePassFn m_lastDrivePass = nullptr;
    LastDrivePassFn m_lastSleepingDrives = nullptr;
    SendDriveSerialsFn m_sendSerials = nullptr;
    SendDriveSerialsFn m_sendLsblkSerials = nullptr;
    SendDriveKindsFn m_sendKinds = nullptr;
    GetDriveDetailsFn m_getDetails = nullptr;
    FreeDriveDetailsFn m_freeDetails = nullptr;
    bool m_optionalResolved = false;
};

// The three process-wide binding sets: main page and start-up share one, the hardware
// page and the report page have one each. Each is made on first use and never released.
DriveLibrary &driveLibrary(platform::BindingSet set);

// Reads every drive through `library` into fresh records. The main page and the start-up
// step pass their Api, whose per-drive lists and keys are emptied first; others nullptr.
QList<DriveData> initializeAllDriveData(DriveLibrary &library, Api *apiToClear);

// The pass of `library` on a worker thread; the caller's thread stays free until the
// result is there. Throws DriveLibraryError when the library cannot be used.
QCoro::Task<DrivePass> readDrivesInBackground(DriveLibrary &library, DriveWake wake);
