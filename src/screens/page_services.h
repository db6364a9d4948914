#pragma once

#include "report_page.h"
#include "reports/computer_report.h"

#include <QRect>
#include <QSizeF>

struct Api;
class QPdfDocument;
class QPrinter;

// The real collaborators of the report page: the drive library through the page's own
// bindings, the report builders, the print dialog, the desktop's e-mail share, the documents
// folder and the desktop's file opener.
namespace screens {

ReportPageServices reportPageServices(Api &api);
// The report page's save dialog: opened on `proposedPath`, PDF files, and a question before a
// file is replaced. Empty when the user cancels.
QString chooseSavePathWithDialog(QWidget *parent, const QString &proposedPath);

// Prints the PDF's pages through the print dialog as the job "Document", each page on
// white, on the paper the document gives unless the user picks another; false when the
// dialog was dismissed.
QCoro::Task<bool> printWithDialog(QWidget *parent, QByteArray pdf);
// Prints every page of the document on the printer's paper as it is set up, each page as
// large as the sheet holds with its proportions kept, centred; false when the printer
// cannot start.
bool printPages(QPdfDocument &document, QPrinter &printer);
// Where a page of this size goes on the sheet: as large as fits without stretching, centred.
QRect pageOnSheet(QSizeF page, QRect sheet);
// Writes the PDF under `fileName` into a fresh temporary folder and opens a new e-mail
// with it attached (xdg-email); false when that could not be started.
QCoro::Task<bool> shareByEmail(QByteArray pdf, QString fileName);
// Whether this desktop has a share for files (xdg-email on the search path).
bool canShareFiles();

} // namespace screens
