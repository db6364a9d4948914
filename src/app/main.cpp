#include "app/cli.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <variant>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zovrek"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.6.4"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    const cli::Command command = cli::parseCommandLine(QCoreApplication::arguments().mid(1));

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

    // The window comes later; until then starting the program shows the drives.
    return cli::runStatus(cli::Status{}, out, err);
}
