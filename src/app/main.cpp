#include "app/cli.h"
#include "app/gui_shell.h"
#include "app/program_start.h"
#include "history/history_writer.h"
#include "platform/child_groups.h"
#include "platform/display_start.h"
#include "platform/event_dispatcher.h"
#include "platform/heap.h"
#include "platform/single_instance.h"
#include "records/console_quiet.h"
#include "records/data_folder_notice.h"
#include "records/logger.h"
#include "shell/dark_theme.h"
#include "zovrek_version.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <memory>
#include <optional>
#include <variant>

namespace {

// Without a display Qt's platform plugin aborts the process; say what to do instead. A
// platform chosen on purpose (offscreen, vnc) is left to Qt.
bool displayMissing()
{
#if defined(Q_OS_LINUX)
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#else
    return false;
#endif
}

constexpr char kNoDisplayLine[] = "no display: set DISPLAY or WAYLAND_DISPLAY, or use a command\n";

int runApplication(int argc, char *argv[])
{
    if (displayMissing()) {
        std::fputs(kNoDisplayLine, stderr);
        return 1;
    }
    platform::limitHeapArenas();
    platform::qtEventDispatcherFromNowOn();
    // A display that is named but cannot be reached: the same line, not Qt's abort.
    std::optional<platform::DisplayStartWatch> displayWatch;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        displayWatch.emplace(QByteArray(kNoDisplayLine));
    QApplication app(argc, argv);
    displayWatch.reset();
    platform::environmentAsItWas();
    QApplication::setApplicationName(QStringLiteral("Zovrek"));
    QApplication::setApplicationVersion(QStringLiteral(ZOVREK_VERSION));
    // Closing the window through the tray's "Exit" ends the program; hiding it does not.
    QApplication::setQuitOnLastWindowClosed(false);
    shell::applyDarkTheme(app);
    // Without rights to the machine-wide folder the user's own is used, chosen before anything
    // names a file in it; the line goes to the error log and onto the main page.
    if (const std::optional<QString> notice = records::chooseDataFolder())
        records::Logger::log(*notice);

    // One window program per user session: a later start shows the running one's window.
    // Commands never get here, so they run beside it.
    platform::SingleInstance instance;
    if (instance.askRunningInstanceToShow())
        return 0;
    GuiShell shell(&instance);
    auto start = [&shell]() -> QCoro::Task<void> {
        try {
            co_await runProgramStart(shell);
        } catch (const std::exception &error) {
            qWarning() << "start-up failed:" << error.what();
        }
    };
    QCoro::Task<void> startOrder = start();
    return app.exec();
}

int runCommand(int argc, char *argv[], const cli::Command &command)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zovrek"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZOVREK_VERSION));
    useProgramLocale();
    QTextStream out(stdout);
    QTextStream err(stderr);

    if (const auto *bad = std::get_if<cli::BadArguments>(&command)) {
        err << "zovrek: " << bad->message << '\n';
        return 2;
    }
    if (std::holds_alternative<cli::ShowHelp>(command)) {
        out << cli::helpText();
        return 0;
    }
    if (std::holds_alternative<cli::ShowVersion>(command)) {
        out << "zovrek " << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    if (const auto *status = std::get_if<cli::Status>(&command))
        return cli::runStatus(*status, out, err);
    if (!std::holds_alternative<cli::Metrics>(command)) {
        // The commands that keep data: where it goes is chosen as the window chooses it. The
        // window's own history writer says nothing, its parent has said it; collect says it
        // once its arguments have been checked.
        const std::optional<QString> notice = records::chooseDataFolder();
        if (notice && !std::holds_alternative<cli::RecordHistory>(command)
            && !std::holds_alternative<cli::Collect>(command))
            err << "zovrek: " << *notice << Qt::endl;
    }
    if (const auto *report = std::get_if<cli::Report>(&command))
        return cli::runReport(*report, err);
    if (const auto *history = std::get_if<cli::History>(&command))
        return cli::runHistory(*history, out, err);
    if (const auto *alerts = std::get_if<cli::Alerts>(&command))
        return cli::runAlerts(*alerts, out, err);
    if (const auto *record = std::get_if<cli::RecordHistory>(&command)) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) {
            err << history::kRecordFailurePrefix << "standard input cannot be read\n";
            return 1;
        }
        return cli::runRecordHistory(*record, in, out, err);
    }
    if (const auto *selfTest = std::get_if<cli::SelfTest>(&command)) {
        const int result = cli::runSelfTest(*selfTest, out, err);
        // The result is out before a send begins: a slow server holds back only the exit.
        out.flush();
        err.flush();
        if (cli::selfTestAlertsQueued()) {
            // A failed send is the error log's, as collect's: what was printed stays as it is
            // (--log --json prints JSON only).
            records::keepLogsOffConsole();
            cli::sendQueuedNotifications();
        }
        return result;
    }
    if (std::holds_alternative<cli::Metrics>(command))
        return cli::runMetrics(out, err);
    if (const auto *notify = std::get_if<cli::Notify>(&command))
        return cli::runNotify(*notify, out, err);
    // A scheduler mails what collect prints: only the alerts it raised, the logs go to files.
    records::keepLogsOffConsole();
    cli::recordCollectPasses(out, err);
    const int collected = cli::runCollect(std::get<cli::Collect>(command), err);
    // After the readings and the metrics: a slow mail server holds back neither.
    cli::sendQueuedNotifications();
    return collected;
}

} // namespace

int main(int argc, char *argv[])
{
    platform::endChildGroupsWithProgram();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const cli::Command command = cli::parseCommandLine(arguments);
    // Commands run without a window, so a technician can use them on a machine without a desktop.
    if (std::holds_alternative<cli::StartApplication>(command))
        return runApplication(argc, argv);
    return runCommand(argc, argv, command);
}
