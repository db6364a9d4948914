#include "startup_drive_pass.h"

#include "data_log.h"
#include "data_logger.h"
#include "drives/drive_evaluation.h"
#include "drives/drive_lists.h"
#include "drives/drive_summary.h"
#include "json_file.h"
#include "logger.h"
#include "state/api.h"
#include "timestamp.h"

#include <QStringList>
#include <cmath>
#include <string>

namespace records {
namespace {

// The total of the space piece as a number, read on its own: unlike the recorded total
// text it never falls back to the size, so 0 means "no total given".
qint64 totalSpaceNumber(const QString &description)
{
    const QStringList pieces = description.split(u':');
    if (pieces.size() < 5)
        return 0;
    QString space = pieces.at(4).trimmed();
    const qsizetype gb = space.indexOf(u"GB");
    if (gb >= 0)
        space.truncate(gb);
    space.remove(u'[');
    const QStringList parts = space.trimmed().split(u'/');
    if (parts.size() < 2)
        return 0;
    QString digits;
    for (const QChar c : parts.at(1)) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    bool ok = false;
    const qint64 total = digits.toLongLong(&ok);
    return ok ? total : 0;
}

// Free space as a whole percentage of the total, halves away from zero; a total of 0
// counts as the free space itself.
qint64 remainingCapacity(const DriveSummary &summary, qint64 total)
{
    bool ok = false;
    const qint64 free = summary.freeSpace.toLongLong(&ok);
    if (!ok)
        throw RecordsError("the free space \"" + summary.freeSpace.toStdString() + "\" is not a whole number");
    if (total == 0)
        total = free;
    const double percentage = std::round(static_cast<double>(free) * 100.0 / static_cast<double>(total));
    if (!std::isfinite(percentage) || std::abs(percentage) >= 9.2e18)
        throw RecordsError("the free space " + std::to_string(free) + " of the total " + std::to_string(total)
            + " gives no percentage");
    return static_cast<qint64>(percentage);
}

Json driveEntry(const DriveSummary &summary, qint64 totalSpace, double health)
{
    Json fields = Json::object();
    fields["dOLC"] = currentTimestamp().toStdString();
    fields["driveName"] = summary.model.toStdString();
    fields["diskNumber"] = summary.disk.toStdString();
    fields["driveHealth"] = health;
    fields["driveRemainingCapacity"] = remainingCapacity(summary, totalSpace);
    Json entry = Json::object();
    entry["driveNumber" + summary.disk.toStdString()] = std::move(fields);
    return entry;
}

} // namespace

QString buildSpecificAttributeDisplays(const QList<DriveData> &drives, Api &api)
{
    QString firstFailure;
    for (const DriveData &drive : drives) {
        if (!drive.hasSmartData()) {
            // Listed with what is known; without data there is no health to log. Its type
            // entry keeps the per-drive lists in step, so a computer whose disks all lack data
            // (a virtual machine) is still recorded and can be registered.
            try {
                if (recordDrive(
                        api, summarizeDrive(drive.description, SizeForm::DigitsOnly), kNoSmartDataText, QString()))
                    api.driveTypes.append(kNoSmartDataText);
            } catch (const std::exception &) {
            }
            continue;
        }
        DriveEvaluation evaluation;
        DriveSummary summary;
        try {
            evaluation = evaluateDrive(drive);
            summary = summarizeDrive(drive.description, SizeForm::DigitsOnly);
        } catch (const std::exception &) {
            return firstFailure;
        }

        try {
            if (!recordEvaluatedDrive(api, summary, evaluation))
                continue;
        } catch (const std::exception &) {
            continue;
        }

        try {
            DataLogger::log(driveEntry(summary, totalSpaceNumber(drive.description), evaluation.health.health));
        } catch (const std::exception &error) {
            Logger::log(QStringLiteral("could not upload the dataLogger\n") + QString::fromUtf8(error.what()));
            if (firstFailure.isEmpty())
                firstFailure = QString::fromUtf8(error.what());
            continue;
        }

        try {
            records::saveDataLogToFile(false);
        } catch (const std::exception &error) {
            Logger::log(QStringLiteral("----------------------------couldnt save because of \n")
                + QString::fromUtf8(error.what()));
            if (firstFailure.isEmpty())
                firstFailure = QString::fromUtf8(error.what());
        }
    }
    return firstFailure;
}

} // namespace records
