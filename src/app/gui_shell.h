#pragma once

#include "app/signed_in_app.h"
#include "history/history_writer.h"
#include "notify/queued_send_process.h"
#include "shell/app_bar.h"
#include "shell/main_window.h"
#include "shell/system_tray.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <optional>

class QWidget;

namespace platform {
class SingleInstance;
}

// The real window, tray and roots of the application: what the start order and MyApp
// show, and what each page's bar leads to.
class GuiShell : public ApplicationShell {
public:
    // With `instance`, the shell holds the user's instance name and a later start brings
    // its window forward.
    explicit GuiShell(platform::SingleInstance *instance = nullptr);
    // The root forgets a shell that goes, so no later tick draws into it.
    ~GuiShell() override;

    void setUpWindow() override;
    void initSystemTray() override;
    void showSignedIn() override;
    void showSignIn() override;
    QCoro::Task<void> pageDrawn() override;
    void stepAsideForElevatedInstance() override;
    void returnAfterElevatedInstance() override;

    // What a later start of the program asks for: the window shown, raised and active.
    void bringForward();

    shell::MainWindow &window() { return m_window; }
    history::HistoryWriter &historyWriter() { return m_history; }
    shell::SystemTray &tray() { return m_tray; }
    // The history dialog a click on the notification opened last, while it is open.
    QWidget *notifiedDriveHistory() const { return m_notifiedDriveHistory; }
    // Tests decide whether the desktop has a tray (no value: ask the desktop).
    static void setTrayAvailableForTesting(std::optional<bool> available);

private:
    shell::AppBarServices barServices();
    QWidget *homePage();
    QWidget *signInPage();
    QWidget *startingPage();
    // The indicator of a start that has not reached its first root yet.
    void showStartingPage();
    // Later roots replace the page; the window is placed and shown only the first time.
    void showWindowOnce();
    // The history's database is opened once this root page has been painted.
    void startHistoryAfterPaint(QWidget *page);
    // The main page's button: this instance steps aside for one started through pkexec and
    // ends when that one has run; a refusal brings this one back.
    QCoro::Task<void> restartWithRights();
    // New alerts, worst first: tray notifications one after the other (past three, one that
    // counts them), or, without a tray, a message in the window.
    void showAlerts(const QList<history::UnshownAlert> &worstFirst);
    void showNextAlert();
    // What a click on the last notification opens: the history of the drive it is about.
    void openNotifiedDriveHistory();

    shell::MainWindow m_window;
    shell::SystemTray m_tray;
    platform::SingleInstance *m_instance;
    bool m_windowShown = false;
    bool m_steppedAside = false;
    bool m_startingPageDue = false;
    QList<history::UnshownAlert> m_waitingAlerts;
    // The notification shown last (none yet: no drive key).
    history::UnshownAlert m_lastNotification;
    QTimer m_alertSpacing;
    history::HistoryWriter m_history;
    QPointer<QWidget> m_notifiedDriveHistory;
    // E-mail and webhook messages of the alerts, sent by a process of their own.
    notify::QueuedSendProcess m_notifySend;
};
