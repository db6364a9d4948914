/*
 * Writes one PDF report from the command line, without the window's pages. It first fills the
 * shared Api with the stored profile and a fresh evaluation of the drives, then reads the drives
 * again for the report itself and adds each one's last recorded self-test. The finished PDF goes
 * to the output file in one replacement, and a failure on the way becomes one line on `err` and
 * exit code 1.
 */
#include "report_command.h"

#include "drives/drive_evaluation.h"
#include "drives/drive_library.h"
#include "drives/drive_lists.h"
#include "drives/drive_summary.h"
#include "drives/health.h"
#include "history/reading_of_drive.h"
#include "history/self_test_of_drive.h"
#include "platform/file_write.h"
#include "records/profile.h"
#include "reports/computer_report.h"
#include "reports/drive_report.h"
#include "reports/page_format.h"
#include "reports/report_computer_facts.h"
#include "state/api.h"

#include <QLocale>
#include <QTextStream>

namespace cli {
namespace {

// What the main drive page leaves in the Api: every drive evaluated once and recorded.
// A drive that cannot be evaluated is left out, as the page leaves an empty box.
void recordDrives(Api &api)
{
    for (const DriveData &drive : initializeAllDriveData(driveLibrary(platform::BindingSet::MainAndStartup), &api)) {
        // The try sits inside the loop, so a drive that throws costs only its own entry.
        try {
            // A drive without SMART data is still recorded, with a fixed text in place of an
            // evaluation.
            if (!drive.hasSmartData()) {
                recordDrive(api, summarizeDrive(drive.description), kNoSmartDataText, QString());
                continue;
            }
            const DriveEvaluation evaluation = evaluateDrive(drive);
            recordEvaluatedDrive(api, summarizeDrive(drive.description), evaluation);
        } catch (const std::exception &) {
        }
    }
}

} // namespace

// The drive's summary for its history key; an unreadable description gives an empty one.
DriveSummary summaryOrEmpty(const DriveData &drive)
{
    try {
        return summarizeDrive(drive.description);
    } catch (const std::exception &) {
        // Letting the exception out would lose the whole report over one drive; the key is then
        // built from the drive and an empty summary.
        return {};
    }
}

int writeReport(const Report &report, QTextStream &err)
{
    // The system's locale is asked, not the default one: useProgramLocale() has set that to United
    // States, which would decide the paper for everyone.
    const QString paper
        = report.paper.isEmpty() ? reports::defaultPaperName(QLocale::system().territory()) : report.paper;
    reports::PageFormat format = *reports::pageFormatNamed(paper);
    if (report.landscape)
        format = format.landscape();
    try {
        Api &api = Api::instance();
        // The profile and the drive records must be in the Api before generateSmart() is given it
        // below.
        records::readDataFromFile(api);
        recordDrives(api);
        const CustomData data { initializeAllDriveData(driveLibrary(platform::BindingSet::ReportPage), nullptr) };
        QStringList selfTestLines;
        // One line per drive, in the order of data.drives.
        for (const DriveData &drive : data.drives)
            selfTestLines.append(history::selfTestReportLine(
                history::lastRecordedSelfTest(history::identityOfDrive(drive, summaryOrEmpty(drive)).key())));
        // Only generateDocument() takes the self-test lines; the other kind is built from the
        // computer's facts and the Api.
        const QByteArray pdf = report.kind == Report::Kind::Smart
            ? reports::generateDocument(format, data, selfTestLines)
            : reports::generateSmart(format, data, reports::reportComputerFacts(), api);
        if (const std::optional<QString> failure = platform::replaceFile(report.output, pdf, platform::kUserFileMode)) {
            err << "zovrek: report: " << *failure << '\n';
            return 1;
        }
    } catch (const std::exception &error) {
        // simplified() turns line breaks into spaces, which keeps the message on one line.
        err << "zovrek: report: " << QString::fromUtf8(error.what()).simplified() << '\n';
        return 1;
    }
    return 0;
}

} // namespace cli
