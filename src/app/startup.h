#pragma once

#include "state/drive_wake.h"
#include "zovrek_version.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

// Whether the hardware-information step may make the profile when there is none yet: the
// window's steps do, `collect` leaves registration to the window.
enum class ProfileRefresh { MakeWhenMissing, OnlyWhenRegistered };

// The small object on which every start-up step runs; every caller makes it afresh
// with the same two values.
struct Startup {
    QString version = QStringLiteral(ZOVREK_VERSION);

    // The hardware-information step: battery step, drive records, start-up drive pass,
    // hardware facts, profile refresh. Throws the first failure of its steps; the profile
    // is then not written. Completes with why the drive pass could not write Datalog.json
    // (the step goes on without it), or an empty text.
    // The drives are read off the UI thread; `collect` leaves sleeping disks asleep.
    // Without a profile and with OnlyWhenRegistered, drives and history are still recorded
    // and no profile is written; a pass that lists no disk still fails.
    QCoro::Task<QString> loadHardwareInfo(
        DriveWake wake = DriveWake::MayWake, ProfileRefresh refresh = ProfileRefresh::MakeWhenMissing);
    // Fetches installtest.ps1 from the download host into the data folder, replacing any
    // earlier copy; throws when it cannot be fetched or written.
    QCoro::Task<void> downloadFile();
    // Every start: execution policy, administrator rights (with an elevated relaunch),
    // network test, version check, profile test. May end the process with exit code 0.
    QCoro::Task<void> universalStartup();
    // The universal step in the parts the window's start runs apart, so that no network step
    // holds the window: each part ends the step as the whole would (the error log written).
    // Execution policy and administrator rights, with an elevated relaunch; may end the
    // process. Completes with false when the rest of the universal step is not to run.
    QCoro::Task<bool> checkRights();
    // Network test and version check; may end the process with exit code 0.
    QCoro::Task<void> checkPublishedVersion();
    // Profile test: a profile at its environment route is read and counts as registered.
    void readRegisteredProfile();
    // Looks for a registration left by an earlier installation; never throws.
    QCoro::Task<void> preSignInStartup();
    // Fetches and runs the maintenance script once more; never throws.
    QCoro::Task<void> postSignInStartup();
    // The hardware-information step, then the machine key into the profile. Throws when
    // the hardware step fails or the profile cannot be read back.
    QCoro::Task<void> saveComputerfirstTime();
    // The sign-in page's "launch": the hardware-information step, then the registration
    // members of Api into the profile. Throws the first failure.
    QCoro::Task<void> makeJsonFileAndFillin();
    // Sends the battery record of Api::instance() (postBatteryRecord).
    QCoro::Task<QString> saveBatteryRecord();
};
