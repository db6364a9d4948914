#include "history_pass.h"

#include "drives/drive_evaluation.h"
#include "drives/drive_summary.h"
#include "reading_of_drive.h"

namespace history {
namespace {

PassSink &sink()
{
    static PassSink instance;
    return instance;
}

} // namespace

QList<Reading> readingsOfPass(const QList<DriveData> &drives, qint64 time)
{
    QList<Reading> readings;
    for (const DriveData &drive : drives) {
        // Without S.M.A.R.T. data there is no health to keep; an empty reading would read as full health.
        if (!drive.hasSmartData())
            continue;
        try {
            const DriveEvaluation evaluation = evaluateDrive(drive);
            readings.append(readingOfDrive(drive, evaluation, summarizeDrive(drive.description), time));
        } catch (const std::exception &) {
            continue;
        }
    }
    return readings;
}

void setPassSink(PassSink newSink)
{
    sink() = std::move(newSink);
}

void takePass(const QList<DriveData> &drives)
{
    if (sink())
        sink()(drives);
}

} // namespace history
