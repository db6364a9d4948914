#pragma once

#include "app/signed_in_app.h"
#include "shell/main_window.h"
#include "shell/system_tray.h"
#include "shell/app_bar.h"

class QWidget;

// The real window, tray and roots of the application: what the start order and MyApp
// show, and what each page's bar leads to.
class GuiShell : public ApplicationShell {
public:
    GuiShell();

    void setUpWindow() override;
    void initSystemTray() override;
    void showSignedIn() override;
    void showSignIn() override;
    QCoro::Task<void> pageDrawn() override;

    shell::MainWindow &window() { return m_window; }

private:
    shell::AppBarServices barServices();
    QWidget *homePage();
    QWidget *signInPage();
    QWidget *startingPage();
    // Later roots replace the page; the window is placed and shown only the first time.
    void showWindowOnce();

    shell::MainWindow m_window;
    shell::SystemTray m_tray;
    bool m_windowShown = false;
};
