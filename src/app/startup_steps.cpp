#include "app/maintenance_script.h"
#include "app/signed_in_app.h"
#include "app/startup.h"
#include "computer/computer_info_getter.h"
#include "computer/drive_info_saver.h"
#include "computer/earlier_installation.h"
#include "platform/elevation.h"
#include "platform/settings.h"
#include "records/logger.h"
#include "records/profile.h"
#include "state/api.h"

#include <QDebug>
#include <stdexcept>

namespace {

// The universal step's guard: an error no inner step absorbs ends it after the error log
// has been written.
class UniversalStepEnded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

namespace {

void writeErrorLog()
{
    try {
        records::saveLogToFile();
    } catch (const std::exception &error) {
        qWarning() << "log.txt could not be written:" << error.what();
    }
}

} // namespace

QCoro::Task<void> Startup::universalStartup()
{
    // Named tasks, not temporaries: GCC 12 loses the frame of a temporary task whose await
    // ends in an exception (a test's stand-in for the process's end throws one).
    QCoro::Task<bool> rights = checkRights();
    if (!co_await rights)
        co_return;
    QCoro::Task<void> version = checkPublishedVersion();
    co_await version;
    readRegisteredProfile();
}

QCoro::Task<bool> Startup::checkRights()
{
    try {
        co_await platform::allowScriptExecution();

        if (!co_await platform::isAdministrator()) {
            if (ApplicationShell *shell = MyApp::instance().shell())
                shell->stepAsideForElevatedInstance();
            if (co_await platform::relaunchElevated(platform::Settings::current().appId)) {
                platform::endProcess(0);
                co_return false;
            }
            // Read again: the wait may have been long, and the shell is the start order's to change.
            if (ApplicationShell *shell = MyApp::instance().shell())
                shell->returnAfterElevatedInstance();
            throw UniversalStepEnded("the program could not be started with administrator rights");
        }
    } catch (const std::exception &) {
        writeErrorLog();
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> Startup::checkPublishedVersion()
{
    try {
        try {
            co_await ComputerInfoGetter::ping();
        } catch (const std::exception &) {
            // The network test's answer is not used; a failed test changes nothing.
        }

        const std::optional<QString> published = co_await getUpdateVersion();
        try {
            if (co_await runVersionCheck(published) == VersionCheckOutcome::EndProgram) {
                platform::endProcess(0);
                co_return;
            }
        } catch (const std::exception &) {
            // No script, or one that failed: start-up goes on without the comparison.
        }
    } catch (const std::exception &) {
        writeErrorLog();
    }
}

void Startup::readRegisteredProfile()
{
    try {
        if (records::profileExists()) {
            records::readDataFromFile(Api::instance());
            MyApp::instance().signedIn = true;
        }
    } catch (const std::exception &) {
        writeErrorLog();
    }
}

QCoro::Task<void> Startup::preSignInStartup()
{
    Api &api = Api::instance();
    try {
        co_await getOldZovrekInfo(api);
        records::readProfileEmail(api);
        if (!api.userEmail.isEmpty())
            MyApp::instance().signedIn = true;
    } catch (const std::exception &) {
        // Nothing found: the sign-in page asks for the registration.
    }
}

QCoro::Task<void> Startup::saveComputerfirstTime()
{
    co_await loadHardwareInfo();
    if (!records::profileHasDataObject())
        co_return; // the machine key waits for a profile that can hold it
    try {
        co_await DriveInfoSaver::digup();
    } catch (const std::exception &) {
        // The key file and "wkey" are written again at the next registered start.
    }
}

QCoro::Task<void> Startup::makeJsonFileAndFillin()
{
    co_await loadHardwareInfo();
    records::storeRegistration(Api::instance());
}
