#include "elevation.h"

#include "platform.h"
#include "process_runner.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace platform {
namespace {

void (*g_endProcessRecorder)(int) = nullptr;
std::optional<bool> g_administratorForTesting;

bool runsAsRoot()
{
    if (g_administratorForTesting)
        return *g_administratorForTesting;
#ifdef Q_OS_WIN
    return false;
#else
    return geteuid() == 0;
#endif
}

// pkexec clears the environment; these are what a desktop program needs to open its
// window. Nothing else crosses into the elevated instance: in particular not the settings
// that decide which script signature is trusted or where the data folder is.
QStringList displayVariables()
{
    QStringList assignments;
    for (const char *name : { "DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR" }) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            assignments.append(QString::fromLatin1(name) + QLatin1Char('=') + value);
    }
    return assignments;
}

} // namespace

QCoro::Task<bool> allowScriptExecution()
{
    if (current() != Os::Windows)
        co_return true;
    const QStringList arguments { QStringLiteral("-Command"),
        QStringLiteral("Set-ExecutionPolicy bypass -Scope currentuser -Force") };
    const ProcessResult result = co_await processRunner().run(QStringLiteral("powershell"), arguments);
    co_return result.succeeded();
}

bool administratorKnownNow()
{
    return current() != Os::Windows && runsAsRoot();
}

QCoro::Task<bool> isAdministrator()
{
    if (current() != Os::Windows)
        co_return runsAsRoot();
    const QStringList arguments { QStringLiteral("session") };
    const ProcessResult result = co_await processRunner().run(QStringLiteral("net"), arguments);
    co_return result.succeeded();
}

QCoro::Task<bool> relaunchElevated(QString appId)
{
    if (current() == Os::Windows) {
        const QStringList arguments { QStringLiteral("start"), QStringLiteral("shell:AppsFolder\\") + appId,
            QStringLiteral("-verb"), QStringLiteral("runAs") };
        const ProcessResult result = co_await processRunner().run(QStringLiteral("powershell"), arguments);
        co_return result.succeeded();
    }
    // `env` sets the variables for the elevated program; its own arguments are not
    // passed on, so the elevated instance starts the application as a plain start does.
    QStringList arguments { QStringLiteral("env") };
    arguments += displayVariables();
    arguments.append(QCoreApplication::applicationFilePath());
    const ProcessResult result = co_await processRunner().run(QStringLiteral("pkexec"), arguments);
    if (!result.started) {
        std::fprintf(stderr, "%s\n", qPrintable(pkexecMissingText()));
        std::fflush(stderr);
    }
    co_return result.succeeded();
}

QString pkexecMissingText()
{
    return QStringLiteral("zovrek: pkexec is not installed, so Zovrek cannot ask for administrator rights: "
                          "install pkexec (polkit), or start Zovrek as administrator (sudo zovrek).");
}

void setAdministratorForTesting(std::optional<bool> administrator)
{
    g_administratorForTesting = administrator;
}

void endProcess(int code)
{
    if (g_endProcessRecorder) {
        g_endProcessRecorder(code);
        return;
    }
    std::fflush(nullptr);
    std::exit(code);
}

void setEndProcessForTesting(void (*recorder)(int))
{
    g_endProcessRecorder = recorder;
}

} // namespace platform
