#pragma once

#include "report_page.h"
#include "reports/computer_report.h"

struct Api;

// The real collaborators of the report page: the drive library through the page's own
// bindings, the report builders, the print dialog, the desktop's e-mail share, the documents
// folder and the desktop's file opener.
namespace screens {

ReportPageServices reportPageServices(Api &api);

// Prints the PDF's pages through the print dialog as the job "Document", each page on
// white at the paper size the document gives; false when the dialog was dismissed.
QCoro::Task<bool> printWithDialog(QWidget *parent, QByteArray pdf);
// Writes the PDF under `fileName` into a fresh temporary folder and opens a new e-mail
// with it attached (xdg-email); false when that could not be started.
QCoro::Task<bool> shareByEmail(QByteArray pdf, QString fileName);
// Whether this desktop has a share for files (xdg-email on the search path).
bool canShareFiles();

} // namespace screens
