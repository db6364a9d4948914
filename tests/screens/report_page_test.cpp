/*
 * Tests the report page from its start to saved, printed and shared output, then the PDF preview
 * and the fitting of a page onto paper. Most page tests set fields of ReportHost, call open(), act
 * on widgets found by object name, and compare what the fakes recorded with what the page shows.
 * The fake builders return real PDFs, so the preview has genuine pages to count and measure. Modal
 * dialogs and coroutines need a running event loop, so the tests wait with waitUntil, pump events
 * by hand or let a timer act as the user.
 */
#include "page_test_support.h"
#include "qt_test_app.h"
#include "reports/computer_report.h"
#include "reports/drive_report.h"
#include "reports/report_computer_facts.h"
#include "reports/report_error.h"
#include "screens/page_services.h"
#include "screens/pdf_preview.h"
#include "screens/report_page.h"
#include "shell/message_dialog.h"
#include "shell/snack_bar.h"
#include "state/api.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

using namespace screens;

namespace {

// A PDF of `pages` empty sheets of the format's size, written by Qt itself.
QByteArray blankPdf(const reports::PageFormat &format, int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    const bool landscape = format.isLandscape();
    // A landscape format arrives with its width already the longer side, while QPageSize wants the
    // upright size and QPageLayout does the turning. Landscape Letter, 792 by 612, becomes an
    // upright 612 by 792 plus Landscape, which comes out as 792 by 612 again.
    const QSizeF upright = landscape ? QSizeF(format.height, format.width) : QSizeF(format.width, format.height);
    // Set before the painter starts, since the writer opens its first page with the layout it has
    // at that moment.
    writer.setPageLayout(QPageLayout(
        QPageSize(upright, QPageSize::Point), landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // Starting the painter has already opened page one, so a new page is begun from the second
        // on: with pages = 2, newPage() runs once.
        if (i > 0)
            writer.newPage();
        painter.drawText(100, 100, QStringLiteral("page %1").arg(i + 1));
    }
    // The closing parts of a PDF are written when painting ends; returning the bytes before this
    // would hand out a cut-off file.
    painter.end();
    return bytes;
}

// One call to a report builder: what the page asked for and the very bytes it got back. The save
// tests compare files with these bytes instead of calling blankPdf again, whose result could
// differ.
struct Build {
    QString report;
    reports::PageFormat format;
    qsizetype drives;
    QByteArray pdf; // as built: the PDF's creation time is in it, to the second
};

// The report page over recording fakes: the computer report has two pages, the drive
// report one, each on the format asked for.
struct ReportHost {
    // Members are initialised in the order they are declared, so this folder has to stand before
    // documentsFolder, which takes its path.
    QTemporaryDir documents;
    QString documentsFolder = documents.path();
    QList<Build> builds;
    QStringList opened;
    bool viewer = true; // whether a program opens the saved file
    QStringList shared;
    int printed = 0;
    int closed = 0;
    // The first flag is printing, the second sharing. With sharing off the page has no
    // shareAction; the toast test turns both on and finds it between printAction and paperChoice.
    PrintCapabilities capabilities { true, false };
    QLocale::Territory country = QLocale::UnitedStates;
    // Empty unless a test sets it; a save then goes straight to the documents folder without a
    // question.
    std::function<QString(QWidget *, const QString &)> chooseSavePath;
    // This function and chooseSavePath are copied into the services by open(), so a test replaces
    // them beforehand; a later change would not reach the page. Fields such as viewer and
    // documentsFolder are read through `this` at the time of the call. Two pages here against one
    // for the drive report let a test tell from the preview which of them is shown.
    ReportBuilder computerReport = [this](const reports::PageFormat &format, const CustomData &data) {
        builds.append({ "computer", format, data.drives.size(), blankPdf(format, 2) });
        return builds.last().pdf;
    };
    // Declared last and therefore destroyed first: the page's services point back at the members
    // above.
    std::unique_ptr<MyApp2> page;

    // Puts the page together over the fakes, shows it and returns once it is ready, by which time
    // the first report has been built. The reference is good until the host goes or another open()
    // replaces the page.
    MyApp2 &open()
    {
        testApp();
        shell::AppBarServices bar;
        bar.closePage = [this] { ++closed; };
        ReportPageServices services;
        services.readDrives = [] { return QList<DriveData> { DriveData { "0:Disk A:500 GB:C:" } }; };
        services.buildComputerReport = computerReport;
        services.buildDriveReport = [this](const reports::PageFormat &format, const CustomData &data) {
            builds.append({ "drive", format, data.drives.size(), blankPdf(format, 1) });
            return builds.last().pdf;
        };
        // A lambda's captures live in the lambda, not in the coroutine it starts. This body never
        // suspends, so `this` is used up before the call returns; a body that waits would need the
        // lambda to outlive the wait.
        services.printingInfo = [this]() -> QCoro::Task<PrintCapabilities> { co_return capabilities; };
        services.print = [this](QWidget *, QByteArray pdf) -> QCoro::Task<bool> {
            // The bool adds 1 for a call that brings a document and 0 for one with empty bytes, so
            // printed == 1 also says that the page handed over its PDF.
            printed += !pdf.isEmpty();
            co_return true;
        };
        services.share = [this](QByteArray, QString fileName) -> QCoro::Task<bool> {
            shared.append(fileName);
            co_return true;
        };
        services.documentsFolder = [this] { return documentsFolder; };
        services.openFile = [this](const QString &path) {
            // Noted whatever the answer is, so that a test can tell a failed attempt to open the
            // file from no attempt.
            opened.append(path);
            return viewer;
        };
        services.systemCountry = [this] { return country; };
        services.chooseSavePath = chooseSavePath;
        page = std::make_unique<MyApp2>(bar, services);
        page->resize(900, 900);
        page->show();
        // EXPECT and not ASSERT, because ASSERT_TRUE returns without a value and this function
        // must return a page.
        EXPECT_TRUE(waitUntil([&] { return page->isReady(); }));
        return *page;
    }
};

// Object names in the order given, so that one comparison covers both which widgets there are and
// how they are arranged.
QStringList names(const QList<QWidget *> &widgets)
{
    QStringList found;
    for (const QWidget *widget : widgets)
        found.append(widget->objectName());
    return found;
}

TEST(MyApp2, ShowsProgressUntilThePrintServiceAnswers)
{
    testApp();
    shell::AppBarServices bar;
    // Builders and the other services stay unset: the page has to become ready without them.
    ReportPageServices services;
    // The timer is a local of the coroutine and survives the suspension in its frame. The 50 ms
    // wait guarantees a time in which the page exists but has no answer yet, which the first group
    // of checks needs.
    services.printingInfo = []() -> QCoro::Task<PrintCapabilities> {
        QTimer wait;
        wait.setSingleShot(true);
        wait.start(50);
        co_await wait;
        co_return PrintCapabilities {};
    };
    MyApp2 page(bar, services);
    ASSERT_FALSE(page.isReady());
    auto *stack = page.findChild<QStackedWidget *>();
    // The search starts at the stack's current widget, not at the page, so an indicator on a
    // hidden sheet of the stack does not count.
    EXPECT_NE(stack->currentWidget()->findChild<QProgressBar *>("progressIndicator"), nullptr);
    EXPECT_EQ(page.tabBar(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return page.isReady(); }));
    EXPECT_EQ(stack->currentWidget()->findChild<QProgressBar *>("progressIndicator"), nullptr);
    EXPECT_NE(page.tabBar(), nullptr);
}

TEST(MyApp2, TitleTabsAndActionsInOrder)
{
    ReportHost host;
    MyApp2 &page = host.open();
    EXPECT_EQ(page.findChild<QLabel *>("title")->text(), "Zovrek");
    ASSERT_EQ(page.tabBar()->count(), 2);
    EXPECT_EQ(page.tabBar()->tabText(0), "Zovrek Information");
    EXPECT_EQ(page.tabBar()->tabText(1), "S.M.A.R.T. Information");
    EXPECT_EQ(page.tabIndex(), 0);
    EXPECT_EQ(names(page.actions()), QStringList({ "printAction", "paperChoice", "orientationChoice", "saveAction" }));
    EXPECT_EQ(page.reportData().drives.size(), 1);

    // The back button does not close the page itself: it calls closePage from the app bar
    // services, which the host counts.
    page.findChild<QToolButton *>("backButton")->click();
    EXPECT_EQ(host.closed, 1);
}

TEST(MyApp2, TheTabChoosesTheReportBuilt)
{
    ReportHost host;
    MyApp2 &page = host.open();
    // The exact counts matter: opening builds one report and each change of tab one more. Going
    // back to the first tab makes a third build, so the earlier PDF is not kept for reuse.
    ASSERT_EQ(host.builds.size(), 1);
    EXPECT_EQ(host.builds[0].report, "computer");
    EXPECT_EQ(host.builds[0].drives, 1);
    EXPECT_EQ(page.preview()->pageCount(), 2);

    page.tabBar()->setCurrentIndex(1);
    EXPECT_EQ(page.tabIndex(), 1);
    ASSERT_EQ(host.builds.size(), 2);
    EXPECT_EQ(host.builds[1].report, "drive");
    EXPECT_EQ(page.preview()->pageCount(), 1);

    page.tabBar()->setCurrentIndex(0);
    ASSERT_EQ(host.builds.size(), 3);
    EXPECT_EQ(host.builds[2].report, "computer");
}

TEST(MyApp2, PaperStartsFromTheSystemsCountry)
{
    struct Case {
        QLocale::Territory country;
        Paper paper;
    };
    // The three North American countries and an unknown territory take Letter, the rest A4. Brazil
    // is in the table to show that lying in the Americas is not enough.
    const Case cases[] = {
        { QLocale::UnitedStates, Paper::Letter },
        { QLocale::Canada, Paper::Letter },
        { QLocale::Mexico, Paper::Letter },
        { QLocale::AnyTerritory, Paper::Letter },
        { QLocale::Germany, Paper::A4 },
        { QLocale::UnitedKingdom, Paper::A4 },
        { QLocale::Brazil, Paper::A4 },
        { QLocale::Japan, Paper::A4 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QLocale::territoryToString(c.country).toStdString());
        // First the rule by itself, then the same rule through a new page, whose first build must
        // already use that paper and whose paper box must name it.
        EXPECT_EQ(defaultPaper(c.country), c.paper);
        ReportHost host;
        host.country = c.country;
        MyApp2 &page = host.open();
        ASSERT_FALSE(host.builds.isEmpty());
        const reports::PageFormat expected
            = c.paper == Paper::A4 ? reports::PageFormat::a4() : reports::PageFormat::letter();
        EXPECT_EQ(host.builds.last().format, expected);
        EXPECT_EQ(page.findChild<QComboBox *>("paperChoice")->currentText(), paperName(c.paper));
    }
}

TEST(MyApp2, PaperAndOrientationChoicesRebuildThePreview)
{
    struct Case {
        const char *paper;
        int orientation;
        reports::PageFormat format;
    };
    // The order counts, as one page goes through the whole table. From the Letter portrait it
    // opens with, each row changes one box: paper, orientation, paper, orientation. A row equal to
    // the state before it would trigger nothing new and would pass on the previous build.
    const Case cases[] = {
        { "A4", 0, reports::PageFormat::a4() },
        { "A4", 1, reports::PageFormat::a4().landscape() },
        { "Letter", 1, reports::PageFormat::letter().landscape() },
        { "Letter", 0, reports::PageFormat::letter() },
    };
    ReportHost host;
    MyApp2 &page = host.open();
    auto *paper = page.findChild<QComboBox *>("paperChoice");
    auto *orientation = page.findChild<QComboBox *>("orientationChoice");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.paper) + (c.orientation ? " landscape" : " portrait"));
        paper->setCurrentText(c.paper);
        orientation->setCurrentIndex(c.orientation);
        ASSERT_FALSE(host.builds.isEmpty());
        EXPECT_EQ(host.builds.last().format, c.format);
        EXPECT_EQ(page.currentFormat(), c.format);
        const QList<QSizeF> sizes = page.preview()->pageSizes();
        ASSERT_EQ(sizes.size(), 2);
        // A tolerance of one point, because page sizes need not be whole points (A4 is 595.28 by
        // 841.89) and a PDF may hold them rounded.
        EXPECT_NEAR(sizes[0].width(), c.format.width, 1);
        EXPECT_NEAR(sizes[0].height(), c.format.height, 1);
    }
}

TEST(MyApp2, PreviewPagesAreAtMost700WideOnWhite)
{
    ReportHost host;
    MyApp2 &page = host.open();
    // Wider than the cap, so the page width must stop at kMaxPageWidth; the later 500 is narrower
    // than the cap, so the page has to shrink with the window. The events are processed each time
    // to let the new layout take effect before measuring.
    page.resize(1400, 1000);
    QCoreApplication::processEvents();
    const QList<QWidget *> pages = page.preview()->findChildren<QWidget *>("previewPage");
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0]->width(), PdfPreview::kMaxPageWidth);
    const QImage drawn = pages[0]->grab().toImage();
    // A corner of the sheet: inside the margins, so nothing but the paper.
    EXPECT_EQ(drawn.pixelColor(5, 5), QColor(Qt::white));

    page.resize(500, 1000);
    QCoreApplication::processEvents();
    // The widgets found before the resize are measured again, so this test relies on the preview
    // resizing its page widgets and not replacing them.
    EXPECT_LT(pages[0]->width(), PdfPreview::kMaxPageWidth);
}

// The report page makes its document while the preview still waits behind the progress
// indicator: the pages must take the width the viewport gets once it is shown.
TEST(PdfPreviewTest, PagesMadeBeforeThePreviewIsShownTakeTheFullWidth)
{
    testApp();
    PdfPreview preview;
    preview.resize(1400, 1000);
    // Loaded before show(), while the viewport may still have a provisional size; a width worked
    // out now and never again would be wrong afterwards.
    ASSERT_TRUE(preview.setDocument(blankPdf(reports::PageFormat::a4(), 1)));
    preview.show();
    QCoreApplication::processEvents();
    const QList<QWidget *> pages = preview.findChildren<QWidget *>("previewPage");
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0]->width(), PdfPreview::kMaxPageWidth);
}

TEST(MyApp2, ABuildersErrorTakesThePlaceOfThePages)
{
    ReportHost host;
    // The return type is spelled out because the body never returns: it would be deduced as void,
    // and the lambda would not fit a builder that yields a QByteArray.
    host.computerReport = [](const reports::PageFormat &, const CustomData &) -> QByteArray {
        throw reports::ReportError("Unable to load asset: assets/Zovrek Logo pin.jpg");
    };
    MyApp2 &page = host.open();
    EXPECT_EQ(page.preview()->errorText(), "Unable to load asset: assets/Zovrek Logo pin.jpg");
    EXPECT_EQ(page.preview()->pageCount(), 0);
    // isVisible() is true just when the parents are shown too, so this also says that the page has
    // left its progress indicator.
    EXPECT_TRUE(page.preview()->findChild<QLabel *>("previewError")->isVisible());

    // The page stays usable: the other tab shows its pages.
    page.tabBar()->setCurrentIndex(1);
    EXPECT_EQ(page.preview()->errorText(), "");
    EXPECT_EQ(page.preview()->pageCount(), 1);
}

TEST(MyApp2, SaveWritesTheCurrentReportIntoDocumentsAndOpensIt)
{
    ReportHost host;
    MyApp2 &page = host.open();
    const QString path = host.documents.filePath("Zovrek Data.pdf");

    // With no chooseSavePath set, the fixed file name in the documents folder is used and an older
    // file is replaced silently.
    EXPECT_EQ(page.saveAsFile(), path);
    QFile first(path);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    ASSERT_FALSE(host.builds.isEmpty());
    EXPECT_EQ(host.builds.last().report, "computer");
    // Compared with the last build and not the first, so it does not matter whether saving uses
    // the previewed bytes or builds the report again.
    EXPECT_EQ(first.readAll(), host.builds.last().pdf);
    first.close();

    // The other tab saves under the same name, replacing the first report.
    page.tabBar()->setCurrentIndex(1);
    page.findChild<QToolButton *>("saveAction")->click();
    QFile second(path);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(host.builds.last().report, "drive");
    EXPECT_EQ(second.readAll(), host.builds.last().pdf);
    EXPECT_EQ(host.opened, QStringList({ path, path }));
    // The whole folder is listed: a numbered second copy or a leftover temporary file would fail
    // here.
    EXPECT_EQ(QDir(host.documents.path()).entryList(QDir::Files), QStringList { "Zovrek Data.pdf" });
}

// The real save dialog proposes "Zovrek Data.pdf" in the documents folder; an existing file is
// replaced only after the user says yes to the dialog's question.
TEST(MyApp2, SaveAsksBeforeReplacingAnEarlierReport)
{
    struct Case {
        const char *what;
        QMessageBox::StandardButton answer;
        bool replaced;
    };
    for (const Case c : { Case { "no keeps the earlier report", QMessageBox::No, false },
             Case { "yes replaces it", QMessageBox::Yes, true } }) {
        SCOPED_TRACE(c.what);
        ReportHost host;
        host.chooseSavePath = screens::chooseSavePathWithDialog;
        const QString path = host.documents.filePath("Zovrek Data.pdf");
        {
            // The inner block closes the file, which puts its contents on disk before the page
            // looks at the folder.
            QFile earlier(path);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("the earlier report");
        }
        MyApp2 &page = host.open();

        // The dialogs are modal: a timer plays the user. The file dialog is accepted on the
        // proposed name, the question is answered, and a dialog left open is cancelled.
        QString proposed;
        bool asked = false;
        QTimer user;
        user.setInterval(20);
        // Every 20 ms this looks at the modal dialog on top. The first tick that finds the file
        // dialog notes the name and accepts; a later tick finds the question and clicks the
        // answer. After Yes both dialogs close. After No the file dialog is still there with
        // proposed already filled in, so the next tick rejects it and the save ends with no path.
        QObject::connect(&user, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *question = qobject_cast<QMessageBox *>(modal)) {
                asked = true;
                question->button(c.answer)->click();
            } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                if (proposed.isEmpty()) {
                    // value(0) gives an empty string for an empty list instead of failing. The
                    // cast further down is there because accept() is protected in QFileDialog and
                    // public in QDialog; the call is virtual, so the file dialog's own version,
                    // with its question, still runs.
                    proposed = dialog->selectedFiles().value(0);
                    // Later, from a timer of its own: the question it asks runs a loop of its own,
                    // and this timer fires no more until its slot returns.
                    QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog *>(dialog)->accept(); });
                } else {
                    dialog->reject();
                }
            }
        });
        // Started before saving, because saveAsFile() does not return until the dialogs are done;
        // the timer fires inside their event loop.
        user.start();
        const QString saved = page.saveAsFile();
        user.stop();

        EXPECT_EQ(proposed, path);
        EXPECT_TRUE(asked) << "the earlier report was replaced without a question";
        EXPECT_EQ(saved, c.replaced ? path : QString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Two bools are compared: the old text must still be there after No and must be gone after
        // Yes.
        EXPECT_EQ(file.readAll() == "the earlier report", !c.replaced);
    }
}

// A documents folder that does not exist yet is made; the user is told where the report went,
// and, when no program opened it, that too.
TEST(MyApp2, SaveMakesAMissingDocumentsFolderAndSaysWhereTheReportWent)
{
    struct Case {
        const char *what;
        bool viewer;
    };
    for (const Case c : { Case { "a viewer opens it", true }, Case { "no program opens it", false } }) {
        SCOPED_TRACE(c.what);
        ReportHost host;
        // Three levels are missing, so making just the last folder would not be enough.
        host.documentsFolder = host.documents.filePath("home/jane/Documents");
        host.viewer = c.viewer;
        MyApp2 &page = host.open();
        const QString path = host.documentsFolder + "/Zovrek Data.pdf";
        EXPECT_EQ(page.saveAsFile(), path);
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll().startsWith("%PDF"));
        EXPECT_EQ(host.opened, QStringList { path });
        const auto *toast = page.window()->findChild<shell::SnackBar *>();
        const auto *dialog = page.findChild<shell::MessageDialog *>();
        // Both outcomes have a saved file and one attempt to open it. The answer from openFile
        // decides between a passing toast and a dialog that has to be dismissed.
        if (c.viewer) {
            ASSERT_NE(toast, nullptr);
            EXPECT_EQ(toast->message(), "The report was saved to " + path);
            EXPECT_EQ(dialog, nullptr);
        } else {
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(
                dialog->text(), "The report was saved to " + path + ", but no program on this computer could open it.");
        }
    }
}

// The page's real services: the documents folder of a new account that was never made, and a
// desktop with no program that opens files.
TEST(MyApp2, RealSaveIntoANewAccountsDocumentsFolder)
{
    testApp();
    QTemporaryDir home;
    QTemporaryDir noPrograms;
    // qgetenv gives a null array for a variable that is not set, which the end of the test uses to
    // tell unset from empty.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldPath = qgetenv("PATH");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    // Moved along with HOME: on Linux, Qt's standard paths read the user's folder names from
    // user-dirs.dirs in the config folder, and a real one could point Documents somewhere else.
    qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
    qputenv("PATH", noPrograms.path().toUtf8());
    Api api;
    ReportPageServices services = reportPageServices(api);
    // The drives and the printer answer are replaced, so the outcome does not depend on the
    // machine's hardware.
    services.readDrives = [] { return QList<DriveData> {}; };
    services.printingInfo = []() -> QCoro::Task<PrintCapabilities> { co_return PrintCapabilities {}; };
    // The user takes the place the save dialog proposes (the dialog itself is tried above).
    services.chooseSavePath = [](QWidget *, const QString &proposed) { return proposed; };
    {
        // The page lives in a block of its own so that it is gone before the environment is put
        // back and before the Api it was given services from.
        MyApp2 page(shell::AppBarServices {}, services);
        ASSERT_TRUE(waitUntil([&] { return page.isReady(); }));
        page.tabBar()->setCurrentIndex(1);
        const QString path = home.filePath("Documents/Zovrek Data.pdf");
        EXPECT_EQ(page.saveAsFile(), path);
        EXPECT_TRUE(QFile::exists(path));
        // A dialog rather than a toast is the sign that opening failed, as it must with an empty
        // folder for PATH.
        const auto *dialog = page.findChild<shell::MessageDialog *>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->text().startsWith("The report was saved to " + path)) << dialog->text().toStdString();
    }
    qputenv("HOME", oldHome);
    qputenv("PATH", oldPath);
    // An empty XDG_CONFIG_HOME and a missing one are different states for later tests, so a
    // variable that was not set is removed again.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST(MyApp2, SaveThatCannotWriteSaysWhyAndOpensNothing)
{
    QTemporaryDir scratch;
    // An ordinary file where the folder should be: no folder can be made at that path.
    QFile plain(scratch.filePath("not-a-folder"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case {
        const char *name;
        QString folder;
        // A part of the message, not the whole; for the temporary file the path differs from run
        // to run and is left out.
        QString said;
    };
    const Case cases[] = {
        // Read-only for every user, root included.
        { "read-only file system", "/proc", "could not be saved to /proc/Zovrek Data.pdf" },
        { "a file where the folder should be", plain.fileName(), "could not be saved to" },
        { "no documents folder", "", "documents folder could not be found" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReportHost host;
        host.documentsFolder = c.folder;
        MyApp2 &page = host.open();
        // An empty result means nothing was saved. With the empty opened list it shows that a
        // failed write stops before the opening step.
        EXPECT_EQ(page.saveAsFile(), "");
        EXPECT_TRUE(host.opened.isEmpty());
        const auto *dialog = page.findChild<shell::MessageDialog *>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->text().contains(c.said)) << dialog->text().toStdString();
    }
}

TEST(MyApp2, PrintingAndSharingEndInTheToast)
{
    ReportHost host;
    // Set before open(), because the page asks for the capabilities while it becomes ready and
    // settles its actions from the answer.
    host.capabilities = { true, true };
    MyApp2 &page = host.open();
    EXPECT_EQ(names(page.actions()),
        QStringList({ "printAction", "shareAction", "paperChoice", "orientationChoice", "saveAction" }));

    page.findChild<QToolButton *>("printAction")->click();
    ASSERT_TRUE(waitUntil([&] { return page.findChild<shell::SnackBar *>() != nullptr; }));
    EXPECT_EQ(host.printed, 1);
    EXPECT_EQ(page.findChild<shell::SnackBar *>()->message(), "Document processed successfully");

    // Both actions end in the same words, so the first toast must be gone: otherwise the second
    // wait would end at once on the old one and prove nothing about sharing.
    delete page.findChild<shell::SnackBar *>();
    page.findChild<QToolButton *>("shareAction")->click();
    ASSERT_TRUE(waitUntil([&] { return page.findChild<shell::SnackBar *>() != nullptr; }));
    EXPECT_EQ(host.shared, QStringList { "document.pdf" });
    EXPECT_EQ(page.findChild<shell::SnackBar *>()->message(), "Document processed successfully");
}

TEST(MyApp2, NoPrinterIsSaidPlainly)
{
    ReportHost host;
    host.capabilities = { false, false };
    MyApp2 &page = host.open();
    // The print button is there even without a printer; pressing it explains the trouble in place
    // of calling print. The events processed next give a wrongly started print or toast the chance
    // to show up.
    page.findChild<QToolButton *>("printAction")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(host.printed, 0);
    EXPECT_EQ(page.findChild<shell::SnackBar *>(), nullptr);
    const auto *dialog = page.findChild<shell::MessageDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), MyApp2::kNoPrinterMessage);
}

// The real computer report behind the page, with the hardware text read as the report page reads it.
TEST(MyApp2, RealComputerReportThroughThePage)
{
    // Outside the loop because the builders hold it by reference, so it has to outlive each host.
    Api api;
    api.userEmail = "jane@example.com";
    struct Case {
        const char *name;
        QString hardwareText;
        QString error;
        int pages;
    };
    // The two texts differ in the second field alone, the installed memory. A whole number gives a
    // one-page report; the word Unknown stops the report, and its message stands in the preview
    // with zero pages.
    const Case cases[] = {
        { "facts read", "S1|17179869184|2.9 GHz|DESK-7|10.0.19045|CPU", "", 1 },
        { "memory reads Unknown", "S1|Unknown|2.9 GHz|DESK-7|10.0.19045|CPU",
            "the installed memory is not a whole number: Unknown", 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReportHost host;
        const QString text = c.hardwareText;
        host.computerReport = [&api, text](const reports::PageFormat &format, const CustomData &data) {
            // The facts are passed as a function, not as a value, so the text is parsed while the
            // report is being built. A parsing error then takes the same way to the preview as an
            // error from the builder.
            return reports::generateSmart(
                format, data, [text] { return reports::computerFactsFrom(parseHardwareText(text)); }, api);
        };
        MyApp2 &page = host.open();
        EXPECT_EQ(page.preview()->errorText(), c.error);
        EXPECT_EQ(page.preview()->pageCount(), c.pages);
    }
}

TEST(MyApp2, WithNoDrivesTheDriveReportIsItsHeadingAlone)
{
    testApp();
    ReportPageServices services;
    services.readDrives = [] { return QList<DriveData> {}; };
    // The real drive report, not a fake: an empty list of drives must still give a page and not an
    // error or an empty document.
    services.buildDriveReport = [](const reports::PageFormat &format, const CustomData &data) {
        return reports::generateDocument(format, data);
    };
    MyApp2 page(shell::AppBarServices {}, services);
    ASSERT_TRUE(waitUntil([&] { return page.isReady(); }));
    page.tabBar()->setCurrentIndex(1);
    EXPECT_EQ(page.reportData().drives.size(), 0);
    EXPECT_EQ(page.preview()->errorText(), "");
    EXPECT_EQ(page.preview()->pageCount(), 1);
}

} // namespace

namespace {

// A PDF of one page of the format's size, black from edge to edge.
QByteArray blackPdf(QSizeF points)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    // The painter counts in the writer's pixels, not in points, so the page rectangle is asked for
    // at the writer's resolution. At QPdfWriter's usual 1200 dots per inch, 612 points are 612 /
    // 72 * 1200 = 10200 pixels.
    painter.fillRect(QRect(QPoint(0, 0), writer.pageLayout().fullRectPixels(writer.resolution()).size()), Qt::black);
    painter.end();
    return bytes;
}

// The bounding box of the dark pixels of an image.
QRect darkBox(const QImage &image)
{
    // Starts null, and uniting a null rectangle with another gives the other. An image without
    // dark pixels therefore returns an empty box, which the caller checks before dividing by its
    // height.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

TEST(PrintFit, APageKeepsItsProportionsCentredOnAnyPaper)
{
    struct Case {
        const char *what;
        QSizeF page;
        QRect sheet;
        QRect expected;
    };
    // The smaller of the two scales wins and the space left over is halved. Letter on A4: 2480 /
    // 612 = 4.05 is less than 3508 / 792 = 4.43, so the height is 792 * 4.052 = 3209 and the top
    // (3508 - 3209) / 2 = 149.5, cut to 149. A4 on Letter: 3300 / 841.89 = 3.92 gives a width of
    // 2333 and a left edge of 108.5, cut to 108. Sizes are rounded to the nearest pixel: 772.7
    // becomes 773 in the landscape row.
    const Case cases[] = {
        { "same proportions fill the sheet", { 612, 792 }, { 0, 0, 1224, 1584 }, { 0, 0, 1224, 1584 } },
        { "Letter on a narrower, taller A4 sheet: full width, centred top to bottom", { 612, 792 },
            { 0, 0, 2480, 3508 }, { 0, 149, 2480, 3209 } },
        { "A4 on a wider Letter sheet: full height, centred side to side", { 595.28, 841.89 }, { 0, 0, 2550, 3300 },
            { 108, 0, 2333, 3300 } },
        { "a landscape page on upright paper: full width", { 792, 612 }, { 0, 0, 1000, 2000 }, { 0, 613, 1000, 773 } },
        { "the sheet's own origin is kept", { 100, 100 }, { 10, 20, 300, 100 }, { 110, 20, 100, 100 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pageOnSheet(c.page, c.sheet), c.expected);
    }
}

// The real printing path onto paper other than the document's: a Letter page printed on A4
// is neither stretched nor cut, and sits in the middle of the sheet.
TEST(PrintFit, PrintingOnOtherPaperKeepsThePageProportions)
{
    testApp();
    QByteArray pdf = blackPdf({ 612, 792 });
    // The document reads from this buffer, so the buffer is declared first and outlives it.
    QBuffer bytes(&pdf);
    bytes.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&bytes);
    ASSERT_EQ(document.pageCount(), 1);

    QTemporaryDir folder;
    QPrinter printer(QPrinter::HighResolution);
    // Output to a PDF file needs no printer on the machine and can be loaded again and measured.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath("printed.pdf"));
    // Full page puts the origin at the corner of the paper, so no printer margin shifts or shrinks
    // the result.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    ASSERT_TRUE(printPages(document, printer));

    QPdfDocument printed;
    printed.load(folder.filePath("printed.pdf"));
    ASSERT_EQ(printed.pageCount(), 1);
    const QSizeF sheet = printed.pagePointSize(0);
    EXPECT_NEAR(sheet.width(), 595.28, 0.5);
    const QSize pixels = (sheet * 2).toSize();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // Rendered PDF pages can have a transparent background, and a fully transparent pixel has zero
    // for its colours. darkBox would take it for black, so the page is laid over white first.
    image.fill(Qt::white);
    QPainter onWhite(&image);
    onWhite.drawImage(0, 0, printed.render(0, pixels));
    onWhite.end();
    const QRect black = darkBox(image);
    ASSERT_FALSE(black.isEmpty());
    // At two pixels a point the A4 sheet is about 1190 by 1684. A full-width Letter page is then
    // 1190 * 792 / 612 = 1540 high, with 72 white rows above and below. Its proportion is 0.773;
    // stretched to the sheet it would be 0.707, far outside the tolerance.
    EXPECT_NEAR(double(black.width()) / black.height(), 612.0 / 792.0, 0.01);
    EXPECT_NEAR(black.width(), pixels.width(), 2);
    // bottom() is the last dark row itself, not the one after it, hence the - 1 when counting the
    // white rows beneath.
    EXPECT_NEAR(black.top(), pixels.height() - 1 - black.bottom(), 2);
    EXPECT_GT(black.top(), 20); // white above and below: nothing stretched to the sheet's height
}
