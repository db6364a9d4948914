#pragma once

#include "drives/drive_data.h"
#include "reports/page_format.h"
#include "shell/app_bar.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace screens {

class PdfPreview;

enum class Paper { A4, Letter };

// "A4" or "Letter", as the paper choice names them.
QString paperName(Paper paper);
// The paper the preview starts with: Letter in the United States, Canada and Mexico and
// where the country is not known, A4 everywhere else.
Paper defaultPaper(QLocale::Territory country);
// The format a report is built for: the paper with its margins, turned for landscape.
reports::PageFormat pageFormatFor(Paper paper, bool landscape);

struct PrintCapabilities {
    bool canPrint = false;
    bool canShare = false;
};

// Builds one report from the page format and the drive records; throws on failure, and
// the failure's text is shown in place of the pages.
using ReportBuilder = std::function<QByteArray(const reports::PageFormat &, const CustomData &)>;

struct ReportPageServices {
    // Every drive, read afresh through the report page's own bindings.
    std::function<QList<DriveData>()> readDrives;
    ReportBuilder buildComputerReport;
    ReportBuilder buildDriveReport;
    // What the print service offers on this computer.
    std::function<QCoro::Task<PrintCapabilities>()> printingInfo;
    // Prints the document as the job "Document" through the print dialog; true once printed.
    std::function<QCoro::Task<bool>(QWidget *parent, QByteArray pdf)> print;
    // Hands the document, under the given file name, to the platform's share; true once handed on.
    std::function<QCoro::Task<bool>(QByteArray pdf, QString fileName)> share;
    // The user's documents folder; empty when it cannot be found.
    std::function<QString()> documentsFolder;
    // Where the report goes: a save dialog opened on the proposed path, which asks before it
    // replaces a file; empty when the user cancels. Unset: the proposed path itself.
    std::function<QString(QWidget *parent, const QString &proposedPath)> chooseSavePath;
    // Opens the file with the program the system associates with it; false when there is none.
    std::function<bool(const QString &path)> openFile;
    std::function<QLocale::Territory()> systemCountry;
};

// The report page: the computer report and the drive S.M.A.R.T. report, one per tab, in a
// preview that prints, shares and saves them on A4 or Letter, upright or landscape.
class ReportPage : public QWidget {
    Q_OBJECT
public:
    static inline const QStringList kTabTitles { QStringLiteral("Zovrek Information"),
        QStringLiteral("S.M.A.R.T. Information") };
    static inline const QString kSavedFileName = QStringLiteral("Zovrek Data.pdf");
    static inline const QString kSharedFileName = QStringLiteral("document.pdf");
    static inline const QString kPrintedMessage = QStringLiteral("Document processed successfully");
    static inline const QString kSavedMessage = QStringLiteral("The report was saved to %1");
    static inline const QString kSavedUnopenedMessage
        = QStringLiteral("The report was saved to %1, but no program on this computer could open it.");
    static inline const QString kNoPrinterMessage
        = QStringLiteral("No printer is set up on this computer. Save the report as a PDF file instead.");

    ReportPage(shell::AppBarServices bar, ReportPageServices services, QWidget *parent = nullptr);

    bool isReady() const { return m_ready; }
    int tabIndex() const { return m_tabIndex; }
    const CustomData &reportData() const { return m_data; }
    Paper paper() const { return m_paper; }
    bool landscape() const { return m_landscape; }
    reports::PageFormat currentFormat() const { return pageFormatFor(m_paper, m_landscape); }

    QTabBar *tabBar() const { return m_tabs; }
    PdfPreview *preview() const { return m_preview; }
    // The preview's action bar, in order; share is absent where the platform has none.
    QList<QWidget *> actions() const;

    void setPaper(Paper paper);
    void setLandscape(bool landscape);

    // The save action: the current tab's report in the current format, written as
    // "Zovrek Data.pdf" into the documents folder (made when it is missing) and then opened;
    // a message says where the file went, and a dialog when no program could open it. On
    // failure a dialog says why and nothing is opened. Returns the path written, or empty.
    QString saveAsFile();
    QCoro::Task<> printDocument();
    QCoro::Task<> shareDocument();
    // Builds the shown report and hands it to `deliver`; the toast follows a delivery.
    QCoro::Task<> deliverDocument(QString action, std::function<QCoro::Task<bool>(QByteArray)> deliver);

private:
    void initState();
    QCoro::Task<> init();
    QWidget *buildActionBar();
    QByteArray buildDocument() const;
    void rebuildPreview();
    void showPrintedToast();
    void showToast(const QString &message);
    void showProblem(const QString &title, const QString &text);

    shell::AppBarServices m_bar;
    ReportPageServices m_services;
    QList<DriveData> m_drives;
    CustomData m_data;
    int m_tabIndex = 0;
    Paper m_paper = Paper::Letter;
    bool m_landscape = false;
    bool m_ready = false;
    PrintCapabilities m_capabilities;

    QStackedWidget *m_stack = nullptr;
    QTabBar *m_tabs = nullptr;
    PdfPreview *m_preview = nullptr;
    QWidget *m_actionBar = nullptr;
    QComboBox *m_paperChoice = nullptr;
    QComboBox *m_orientationChoice = nullptr;
    QToolButton *m_share = nullptr;
};

// The report page under the name the navigation bar and the rest of the program know it by.
using MyApp2 = ReportPage;

} // namespace screens
