#pragma once

#include "app/cli.h"

#include <QString>

class QTextStream;
class QWidget;
struct Api;
namespace shell {
struct AppBarServices;
}

// The report page and the report command live in a library of their own beside the
// program, loaded on first use: the PDF stack under them (cairo, pango, Qt PDF, printing)
// is a third of the program's libraries, and a start that never opens a report should not
// load it.
class ReportModule {
public:
    // Loaded once per process; throws std::runtime_error with the loader's reason.
    // The module's file is "libzovrek_report_module.so" in the program's folder.
    static ReportModule &load();

    int writeReport(const cli::Report &report, QTextStream &err) const { return m_writeReport(&report, &err); }
    QWidget *reportPage(const shell::AppBarServices &bar, Api &api) const { return m_reportPage(&bar, &api); }

private:
    using WriteReport = int (*)(const cli::Report *, QTextStream *);
    using ReportPage = QWidget *(*)(const shell::AppBarServices *, Api *);
    WriteReport m_writeReport = nullptr;
    ReportPage m_reportPage = nullptr;
};
