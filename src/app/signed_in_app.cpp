/*
 * Keeps the signed-in root's single data-log timer and passes page changes on to the shell. Each
 * tick merges the data log and gives the merge a callback that rebuilds the main page without
 * waking sleeping disks.
 */
#include "signed_in_app.h"

#include "app/app_logging.h"
#include "platform/next_emission.h"
#include "records/data_log.h"
#include "records/logger.h"
#include "state/api.h"

#include <QDebug>
#include <QTimer>

Q_LOGGING_CATEGORY(lcApp, "zovrek.app")

QCoro::Task<void> ApplicationShell::pageDrawn()
{
    co_await platform::nextEventLoopTurn();
}

MyApp &MyApp::instance()
{
    static MyApp *const app = new MyApp; // never released, like Api
    return *app;
}

void MyApp::build()
{
    build(DriveWake::MayWake);
}

void MyApp::build(DriveWake wake)
{
    // Stored before the shell is told, so that the page it shows finds the new value in
    // driveWake().
    m_wake = wake;
    // Rebuilds from a tick come through here too; without this check each would add another timer.
    if (!m_timer) {
        m_timer = new QTimer;
        m_timer->setInterval(m_period);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { dataLogTick(); });
        m_timer->start();
        qCInfo(lcApp) << "the data-log timer runs";
    }
    if (m_shell)
        m_shell->showSignedIn();
}

void MyApp::dataLogTick()
{
    // A failed tick is not shown and does not stop the timer; its entries wait for the next.
    try {
        records::saveDataLogToFile(true, [this] { build(DriveWake::LeaveAsleep); });
    } catch (const std::exception &error) {
        qWarning() << "data-log merge failed:" << error.what();
    }
}

void MyApp::resetForTesting()
{
    delete m_timer;
    m_timer = nullptr;
    m_shell = nullptr;
    signedIn = false;
    m_period = std::chrono::minutes(10);
}

void SignIn::build()
{
    if (ApplicationShell *shell = MyApp::instance().shell())
        shell->showSignIn();
}
