#pragma once

#include "app/my_app.h"
#include "history/history_writer.h"
#include "shell/main_window.h"
#include "shell/system_tray.h"
#include "shell/universal_app_bar.h"

class QWidget;

// The real window, tray and roots of the application: what the start order and MyApp
// show, and what each page's bar leads to.
class GuiShell : public ApplicationShell {
public:
    GuiShell();
    ~GuiShell() override;

    void setUpWindow() override;
    void initSystemTray() override;
    void showSignedIn() override;
    void showSignIn() override;
    QCoro::Task<void> pageDrawn() override;

    shell::MainWindow &window() { return m_window; }
    history::HistoryWriter &historyWriter() { return m_history; }

private:
    shell::AppBarServices barServices();
    QWidget *homePage();
    QWidget *signInPage();
    QWidget *startingPage();
    // Later roots replace the page; the window is placed and shown only the first time.
    void showWindowOnce();
    // The history's database is opened once this root page has been painted.
    void startHistoryAfterPaint(QWidget *page);

    shell::MainWindow m_window;
    shell::SystemTray m_tray;
    bool m_windowShown = false;
    history::HistoryWriter m_history;
};
