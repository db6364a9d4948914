/*
 * Looks up the report module's two entries by name on first use and sends the report command to
 * one of them, turning a failed load into one line on `err` and exit code 1.
 */
#include "report_module.h"

#include "platform/program_module.h"

#include <QTextStream>
#include <stdexcept>

ReportModule &ReportModule::load()
{
    // A load that throws leaves the static unset, so the next call tries again.
    static ReportModule module = [] {
        const QString file = QStringLiteral("zovrek_report_module");
        ReportModule loaded;
        loaded.m_writeReport = reinterpret_cast<WriteReport>(platform::programModuleEntry(file, "zovrekWriteReport"));
        loaded.m_reportPage = reinterpret_cast<ReportPage>(platform::programModuleEntry(file, "zovrekReportPage"));
        return loaded;
    }();
    return module;
}

namespace cli {

int runReport(const Report &report, QTextStream &err)
{
    try {
        return ReportModule::load().writeReport(report, err);
    } catch (const std::exception &error) {
        err << "zovrek: report: the report module could not be loaded: " << QString::fromUtf8(error.what()) << '\n';
        return 1;
    }
}

} // namespace cli
