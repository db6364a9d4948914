#include "app/api.h"
#include "app/startup.h"
#include "computer/battery_record.h"
#include "computer/hardware_facts.h"
#include "drives/drive_library.h"
#include "history/history_pass.h"
#include "records/profile.h"
#include "records/startup_drive_pass.h"

QCoro::Task<void> Startup::loadHardwareInfo()
{
    Api &api = Api::instance();
    co_await runBatteryStep(api);
    const QList<DriveData> drives = initializeAllDriveData(driveLibrary(platform::BindingSet::MainAndStartup), &api);
    records::buildSpecificAttributeDisplays(drives, api);
    history::takePass(drives);
    const HardwareFacts facts = gatherHardwareFacts(platform::BindingSet::MainAndStartup);
    records::refreshProfile(records::ProfileHardware { facts.computerName, facts.cpuName, facts.windowsName,
                                facts.windowsRelease, facts.cpuSpeed, facts.ramBytesText },
        api);
}
