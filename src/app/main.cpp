#include "app/cli.h"
#include "app/gui_shell.h"
#include "app/program_start.h"
#include "history/history_writer.h"
#include "platform/event_dispatcher.h"
#include "platform/heap.h"
#include "platform/single_instance.h"
#include "shell/dark_theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QTextStream>
#include <memory>
#include <variant>

namespace {

int runApplication(int argc, char *argv[])
{
    platform::limitHeapArenas();
    platform::qtEventDispatcherFromNowOn();
    QApplication app(argc, argv);
    platform::environmentAsItWas();
    QApplication::setApplicationName(QStringLiteral("Zovrek"));
    QApplication::setApplicationVersion(QStringLiteral("1.6.4"));
    // Closing the window through the tray's "Exit" ends the program; hiding it does not.
    QApplication::setQuitOnLastWindowClosed(false);
    shell::applyDarkTheme(app);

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
    QCoreApplication::setApplicationVersion(QStringLiteral("1.6.4"));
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
    if (const auto *selfTest = std::get_if<cli::SelfTest>(&command))
        return cli::runSelfTest(*selfTest, out, err);
    if (std::holds_alternative<cli::Metrics>(command))
        return cli::runMetrics(out, err);
    cli::recordCollectPasses(out, err);
    return cli::runCollect(std::get<cli::Collect>(command), err);
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const cli::Command command = cli::parseCommandLine(arguments);
    // Commands run without a window, so a technician can use them on a machine without a desktop.
    if (std::holds_alternative<cli::StartApplication>(command))
        return runApplication(argc, argv);
    return runCommand(argc, argv, command);
}
