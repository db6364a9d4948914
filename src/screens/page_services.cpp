/*
 * Supplies the working functions behind the report page: reading drives, building reports,
 * printing, sharing, and choosing and opening files. Printing runs from printWithDialog(), which
 * loads the PDF and waits for the dialog, to printPages(), which draws the pages as pictures where
 * pageOnSheet() puts them. Sharing writes the PDF to a temporary folder and starts the mail
 * program on it. The print and share functions report the failures they check for as false.
 */
#include "page_services.h"

#include "drives/drive_library.h"
#include "platform/file_write.h"
#include "platform/known_folders.h"
#include "reports/drive_report.h"
#include "reports/report_computer_facts.h"
#include "screens_logging.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QPageLayout>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <qcoro/qcorosignal.h>

namespace screens {

namespace {

// Pages go to the printer as pictures; 300 dots per inch is print quality without
// holding a 1200-dpi page image in memory.
constexpr double kPrintDpi = 300;

// Shared by canShareFiles() and shareByEmail(), so the check and the share look for the same
// program.
const QString kEmailProgram = QStringLiteral("xdg-email");

} // namespace

ReportPageServices reportPageServices(Api &api)
{
    ReportPageServices services;
    services.readDrives
        = [] { return initializeAllDriveData(driveLibrary(platform::BindingSet::ReportPage), nullptr); };
    // Holds a reference to the Api, which must therefore outlive the returned services.
    services.buildComputerReport = [&api](const reports::PageFormat &format, const CustomData &data) {
        return reports::generateSmart(format, data, reports::reportComputerFacts(), api);
    };
    services.buildDriveReport = [](const reports::PageFormat &format, const CustomData &data) {
        return reports::generateDocument(format, data);
    };
    // Printers and the mail program are looked up on each call, so a change on the system shows up
    // the next time.
    services.printingInfo = []() -> QCoro::Task<PrintCapabilities> {
        co_return PrintCapabilities { !QPrinterInfo::availablePrinterNames().isEmpty(), canShareFiles() };
    };
    services.print = printWithDialog;
    services.share = shareByEmail;
    services.documentsFolder = [] { return platform::knownFolder(platform::KnownFolder::Documents); };
    services.chooseSavePath = chooseSavePathWithDialog;
    services.openFile = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    services.systemCountry = [] { return QLocale::system().territory(); };
    return services;
}

QString chooseSavePathWithDialog(QWidget *parent, const QString &proposedPath)
{
    // Qt's dialog asks before it replaces a file unless told not to.
    return QFileDialog::getSaveFileName(
        parent, QObject::tr("Save"), proposedPath, QObject::tr("PDF documents (*.pdf)"));
}

QCoro::Task<bool> printWithDialog(QWidget *parent, QByteArray pdf)
{
    // The document reads through this buffer, and the buffer points at `pdf`. Both live in the
    // coroutine, where `pdf` was taken by value, so they last while the dialog is open.
    QBuffer bytes(&pdf);
    bytes.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&bytes);
    // A PDF that cannot be loaded or has no pages ends here, before a dialog appears.
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() == 0)
        co_return false;

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Document"));
    // Puts the origin at the corner of the paper and not of the printable area, which is what the
    // placing in printPages() counts on.
    printer.setFullPage(true);
    const QSizeF first = document.pagePointSize(0);
    // The paper size is given upright and turned by the orientation. A first page of 842 x 595
    // points becomes 595 x 842 with Landscape. The first page decides for the whole job.
    const bool landscape = first.width() > first.height();
    const QSizeF upright = landscape ? first.transposed() : first;
    printer.setPageLayout(QPageLayout(
        QPageSize(upright, QPageSize::Point), landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));

    // Owned by the window, not the page: a page replaced meanwhile (the data-log tick) would
    // take the dialog with it, and this coroutine would wait for its answer for ever.
    QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, parent ? parent->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once and the answer arrives through finished(), so the window keeps
    // running meanwhile.
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (result != QDialog::Accepted)
        co_return false;

    co_return printPages(document, printer);
}

bool printPages(QPdfDocument &document, QPrinter &printer)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        qCWarning(lcScreens) << "the printer could not be started";
        return false;
    }
    for (int page = 0; page < document.pageCount(); ++page) {
        // begin() already starts the first sheet, so a document of three pages needs two calls.
        if (page > 0)
            printer.newPage();
        // The paper's size is read afresh for every page, as the dialog may have turned it.
        const QRect sheet = printer.pageLayout().fullRectPixels(printer.resolution());
        const QSizeF points = document.pagePointSize(page);
        // A PDF point is 1/72 inch, so a page of 595 x 842 points becomes a picture of 2479 x 3508
        // pixels.
        const QSize pixels = (points * kPrintDpi / 72.0).toSize();
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter onWhite(&image);
        onWhite.drawImage(0, 0, document.render(page, pixels));
        onWhite.end();
        // The sheet is moved to the origin to match the full-page painter. Drawing into the
        // rectangle scales the picture from kPrintDpi to the printer's own resolution.
        painter.drawImage(pageOnSheet(points, QRect(QPoint(0, 0), sheet.size())), image);
    }
    painter.end();
    return true;
}

QRect pageOnSheet(QSizeF page, QRect sheet)
{
    // An empty size has no proportions to keep, so the whole sheet is returned.
    if (page.isEmpty() || sheet.isEmpty())
        return sheet;
    // A page of 200 x 100 on a sheet of 1000 x 1000 becomes 1000 x 500 and starts 250 down. The
    // bound keeps rounding from passing the sheet's edge.
    const QSize fitted = page.scaled(QSizeF(sheet.size()), Qt::KeepAspectRatio).toSize().boundedTo(sheet.size());
    return QRect(
        QPoint(sheet.x() + (sheet.width() - fitted.width()) / 2, sheet.y() + (sheet.height() - fitted.height()) / 2),
        fitted);
}

QCoro::Task<bool> shareByEmail(QByteArray pdf, QString fileName)
{
    // Looked up before anything is written, so a desktop without the program gets no leftover
    // folder.
    const QString program = QStandardPaths::findExecutable(kEmailProgram);
    if (program.isEmpty())
        co_return false;
    // The mail program reads the attachment after we hand it on, so the folder stays.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/zovrek-share-XXXXXX"));
    folder.setAutoRemove(false);
    if (!folder.isValid())
        co_return false;
    const QString path = folder.filePath(fileName);
    if (const std::optional<QString> failure = platform::replaceFile(path, pdf, platform::kUserFileMode)) {
        qCWarning(lcScreens) << "the shared report could not be written:" << *failure;
        co_return false;
    }
    // True means that the mail program was started, not that a message was sent.
    co_return QProcess::startDetached(program, { QStringLiteral("--attach"), path });
}

bool canShareFiles()
{
    return !QStandardPaths::findExecutable(kEmailProgram).isEmpty();
}

} // namespace screens
