// The report module's two entries, looked up by name when the program first needs them.
// Everything the module shares with the program (the Api, the logs, the settings) it takes
// from the core library the program runs on, so a process holds one copy of each.
#include "app/report_command.h"
#include "screens/page_services.h"
#include "screens/report_page.h"
#include "shell/app_bar.h"
#include "state/api.h"

#include <QtGlobal>

extern "C" {

Q_DECL_EXPORT int zovrekWriteReport(const cli::Report *report, QTextStream *err)
{
    return cli::writeReport(*report, *err);
}

Q_DECL_EXPORT QWidget *zovrekReportPage(const shell::AppBarServices *bar, Api *api)
{
    return new screens::MyApp2(*bar, screens::reportPageServices(*api));
}
}
