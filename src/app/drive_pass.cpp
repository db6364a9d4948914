#include "drive_pass.h"

#include "computer/hardware_facts.h"
#include "records/logger.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

QCoro::Task<DrivePass> readMainDrives(DriveWake wake)
{
    DrivePass pass = co_await readDrivesInBackground(driveLibrary(platform::BindingSet::MainAndStartup), wake);
    for (const QString &problem : std::as_const(pass.problems))
        records::Logger::log(problem);
    co_return pass;
}

QCoro::Task<HardwareFacts> gatherHardwareFactsInBackground(platform::BindingSet set)
{
    struct Outcome {
        HardwareFacts facts;
        std::string failure;
        bool failed = false;
    };
    Outcome outcome = co_await QtConcurrent::run([set] {
        Outcome result;
        try {
            result.facts = gatherHardwareFacts(set);
        } catch (const std::exception &error) {
            result.failure = error.what();
            result.failed = true;
        }
        return result;
    });
    if (outcome.failed)
        throw HardwareInfoError(outcome.failure);
    co_return std::move(outcome.facts);
}
