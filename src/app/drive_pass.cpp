#include "drive_pass.h"

#include "computer/hardware_facts.h"
#include "drives/background_call.h"
#include "records/logger.h"

QCoro::Task<DrivePass> readMainDrives(DriveWake wake)
{
    DrivePass pass = co_await readDrivesInBackground(driveLibrary(platform::BindingSet::MainAndStartup), wake);
    for (const QString &problem : std::as_const(pass.problems))
        records::Logger::log(problem);
    co_return pass;
}

QCoro::Task<HardwareFacts> gatherHardwareFactsInBackground(platform::BindingSet set)
{
    co_return co_await drives::callInBackground<HardwareInfoError>([set] { return gatherHardwareFacts(set); });
}
