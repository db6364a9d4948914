#include "drive_pass.h"

#include "computer/hardware_facts.h"
#include "drives/background_call.h"
#include "records/logger.h"

#include <QElapsedTimer>
#include <optional>
#include <utility>

namespace {

struct EarlyPass {
    QFuture<drives::BackgroundOutcome<DrivePass>> started;
    DriveWake wake;
    QElapsedTimer age;
};

// Taken by the first read that wants it; a pass older than this is read again.
constexpr qint64 kEarlyPassFreshForMs = 30000;

std::optional<EarlyPass> &earlyPass()
{
    static std::optional<EarlyPass> pass;
    return pass;
}

std::optional<DrivePass> &latestPass()
{
    static std::optional<DrivePass> pass;
    return pass;
}

} // namespace

std::optional<DrivePass> takeLatestMainDrivePass()
{
    return std::exchange(latestPass(), std::nullopt);
}

void startEarlyMainDrivePass(DriveWake wake)
{
    try {
        DriveLibrary &library = driveLibrary(platform::BindingSet::MainAndStartup);
        EarlyPass pass { drives::startInBackground([&library, wake] { return library.readAll(wake); }), wake, {} };
        pass.age.start();
        earlyPass() = std::move(pass);
    } catch (const std::exception &) {
        // The page's own read meets the same failure and reports it.
    }
}

QCoro::Task<DrivePass> readMainDrives(DriveWake wake)
{
    const std::optional<EarlyPass> early = std::exchange(earlyPass(), std::nullopt);
    latestPass().reset();
    DrivePass pass;
    // Two statements, not one conditional expression: GCC mishandles the temporaries of a
    // co_await inside ?:.
    if (early && early->wake == wake && early->age.elapsed() <= kEarlyPassFreshForMs)
        pass = co_await drives::awaitInBackground<DriveLibraryError>(early->started);
    else
        pass = co_await readDrivesInBackground(driveLibrary(platform::BindingSet::MainAndStartup), wake);
    for (const QString &problem : std::as_const(pass.problems))
        records::Logger::log(problem);
    latestPass() = pass; // shares the drive lists, copies nothing
    co_return pass;
}

QCoro::Task<HardwareFacts> gatherHardwareFactsInBackground(
    platform::BindingSet set, const std::optional<QByteArrayList> *lsblkDiskSerials)
{
    static const std::optional<QByteArrayList> none;
    co_return co_await drives::callInBackground<HardwareInfoError>(
        [set, lsblkDiskSerials] { return gatherHardwareFacts(set, lsblkDiskSerials ? *lsblkDiskSerials : none); });
}
