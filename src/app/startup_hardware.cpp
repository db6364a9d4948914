/*
 * Runs the hardware step of start-up: the battery first, then the drive pass, whose drives feed
 * both the attribute displays and the history, and last the hardware facts that refresh the
 * profile. Results gather in the shared Api object, while the data-log failure text from the
 * displays becomes the step's own result.
 */
#include "app/drive_pass.h"
#include "app/startup.h"
#include "computer/battery_record.h"
#include "computer/hardware_facts.h"
#include "drives/drive_library.h"
#include "history/history_pass.h"
#include "records/profile.h"
#include "records/startup_drive_pass.h"
#include "state/api.h"

QCoro::Task<QString> Startup::loadHardwareInfo(DriveWake wake, ProfileRefresh refresh)
{
    Api &api = Api::instance();
    co_await runBatteryStep(api);
    const DrivePass pass = co_await readMainDrives(wake);
    // Clearing waits for the awaited pass, so the lists are not emptied while the drives are still
    // being read.
    api.clearDriveLists();
    const QString dataLogFailure = records::buildSpecificAttributeDisplays(pass.drives, api);
    history::takePass(pass.drives);
    // Without a profile this mode has nothing to refresh, so the facts are not gathered; an empty
    // capacity list then becomes an error.
    if (refresh == ProfileRefresh::OnlyWhenRegistered && !records::profileExists()) {
        if (api.driveCapacities.isEmpty())
            throw records::ProfileError(records::ProfileError::Reason::NoDrive, "no disk could be listed");
        co_return dataLogFailure;
    }
    // The facts take the disks' serial numbers from the pass's own lsblk run.
    const HardwareFacts facts
        = co_await gatherHardwareFactsInBackground(platform::BindingSet::MainAndStartup, &pass.lsblkDiskSerials);
    records::refreshProfile(records::ProfileHardware { facts.computerName, facts.cpuName, facts.windowsName,
                                facts.windowsRelease, facts.cpuSpeed, facts.ramBytesText },
        api);
    co_return dataLogFailure;
}

QCoro::Task<QString> Startup::saveBatteryRecord()
{
    co_return co_await postBatteryRecord(Api::instance());
}
