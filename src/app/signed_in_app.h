#pragma once

#include "drives/drive_library.h"

#include <QCoro/QCoroTask>
#include <chrono>

class QTimer;

// What the start order and the roots need of the window and the tray; the widgets
// implement it, tests put a recorder in its place.
class ApplicationShell {
public:
    virtual ~ApplicationShell() = default;
    // Window effect, hidden controls, and the two handlers that show the window.
    virtual void setUpWindow() = 0;
    virtual void initSystemTray() = 0;
    // Shows the signed-in application from a fresh main drive page.
    virtual void showSignedIn() = 0;
    // Shows the sign-in application.
    virtual void showSignIn() = 0;
    // Resumes once what was last shown is on the screen, so work that holds the thread
    // comes after the user sees the page. Without a window: one turn of the event loop.
    virtual QCoro::Task<void> pageDrawn();
    // While an elevated copy of the program runs in this one's place (Linux waits for it to
    // end), this one shows no window and no tray icon, and a later start reaches the copy.
    virtual void stepAsideForElevatedInstance() { }
    // The elevated copy did not run: this one is shown again.
    virtual void returnAfterElevatedInstance() { }
};

// The root of the signed-in application: one process-wide instance.
class MyApp {
public:
    static MyApp &instance();

    // Set once start-up has found the computer registered.
    bool signedIn = false;

    void setShell(ApplicationShell *shell) { m_shell = shell; }
    ApplicationShell *shell() const { return m_shell; }
    // Shows the signed-in application; the first call in the process starts the one
    // data-log timer, whose every tick shows a fresh main page and merges the data log.
    void build();
    // Whether the main page the latest build shows may spin up sleeping disks: the data-log
    // tick's pages leave them asleep, a start or a refresh may wake them.
    DriveWake driveWake() const { return m_wake; }
    bool dataLogTimerStarted() const { return m_timer != nullptr; }
    void setDataLogPeriodForTesting(std::chrono::milliseconds period) { m_period = period; }
    // Stops the timer and forgets the shell, so a test starts from a fresh root.
    void resetForTesting();

private:
    void dataLogTick();
    void build(DriveWake wake);

    ApplicationShell *m_shell = nullptr;
    QTimer *m_timer = nullptr;
    std::chrono::milliseconds m_period = std::chrono::minutes(10);
    DriveWake m_wake = DriveWake::MayWake;
};

// The root of the sign-in application.
struct SignIn {
    static void build();
};
