#pragma once

#include "cell_text.h"
#include "computer/hardware_facts.h"
#include "drives/drive_data.h"
#include "shell/app_bar.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <utility>

struct Api;
class QAbstractButton;
class QTableWidget;
class QToolButton;

namespace screens {

class SlidePager;

struct HardwareInfoServices {
    // One reading of the hardware information text (the hardware page's own bindings);
    // throws when the library cannot give it.
    std::function<HardwareFacts()> gatherFacts;
    // Every drive, read afresh through the hardware page's own bindings; the Api's
    // per-drive lists are left as they are. May throw.
    std::function<QList<DriveData>()> readDrives;
};

// The real ones: the drive library through the hardware page's own bindings.
HardwareInfoServices hardwareInfoServices();

// The page "Hardware Info": the computer's facts and a short entry per drive in one view,
// every drive's S.M.A.R.T. table in the other, and a round button that switches between
// them. Everything is read when the page is made; the window stays maximised while it is
// open and the bar's home button restores it.
class HardwareInfoScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFactsWidth = 800;
    static constexpr int kCellSize = 100;
    static inline const QStringList kTableColumns { QStringLiteral("No"), QStringLiteral("Id"),
        QStringLiteral("Attribute Name"), QStringLiteral("Current Value"), QStringLiteral("Worst Value"),
        QStringLiteral("Threshold"), QStringLiteral("Raw Value") };

    HardwareInfoScreen(Api &api, shell::AppBarServices bar, HardwareInfoServices services, QWidget *parent = nullptr);

    const QList<DriveData> &drives() const { return m_drives; }
    bool onFactsView() const { return m_onFactsView; }
    SlidePager *pager() const { return m_pager; }
    QAbstractButton *switchButton() const;

    // The switch button's press: slides to the other view and flips the button.
    void switchView();

    // The facts list as drawn, top to bottom: each entry's label and value.
    QList<std::pair<QString, QString>> factEntries() const;
    // The drives' headings and tables in view 1, in drive order.
    QStringList tableHeadings() const;
    QList<QTableWidget *> tables() const;
    // What one of those tables draws in a cell and over a column: the text fitted to its box.
    static CellText drawnCell(const QTableWidget *table, int row, int column);
    static CellText drawnHeader(const QTableWidget *table, int column);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void initState();
    void loadHardwareInfo();
    QWidget *buildListViewPage();
    QWidget *customListTile(const QString &label, const QString &value, bool small);
    QWidget *buildSingleChildScrollViewPage();
    QWidget *buildDriveDataTables();
    QTableWidget *buildRowsForDrive(const DriveData &drive);
    void placeSwitchButton();

    Api &m_api;
    shell::WindowControl *m_window;
    HardwareInfoServices m_services;

    QString m_computerName = QStringLiteral("...Loading");
    QString m_windowsName = QStringLiteral("...Loading");
    QString m_windowsRelease = QStringLiteral("Loading...");
    QString m_osBuild = QStringLiteral("...Loading");
    qint64 m_ramGigabytes = 0;
    // The installed memory as the library wrote it, kept when it is not a whole number.
    QString m_ramUnreadable;
    QString m_cpuName = QStringLiteral("...loading");
    QString m_cpuSpeed = QStringLiteral("Loading...");
    QStringList m_driveSerialNumbers;
    QList<DriveData> m_drives;

    bool m_onFactsView = true;
    SlidePager *m_pager = nullptr;
    QWidget *m_factsColumn = nullptr;
    QWidget *m_tablesColumn = nullptr;
    QToolButton *m_switch = nullptr;
};

} // namespace screens
