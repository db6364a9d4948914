#pragma once

#include <QString>
#include <QStringList>

#include <variant>

class QTextStream;

namespace cli {

struct StartApplication {};
struct ShowHelp {};
struct ShowVersion {};
struct Status {
    bool json = false;
};
struct BadArguments {
    QString message;
};
using Command = std::variant<StartApplication, ShowHelp, ShowVersion, Status, BadArguments>;

// `arguments` excludes the program name.
Command parseCommandLine(const QStringList &arguments);

QString helpText();

// Reads every drive, evaluates each once in library order and prints it. Returns the
// process exit code: 0 when the listing worked, 1 when the drive library failed.
int runStatus(const Status &status, QTextStream &out, QTextStream &err);

} // namespace cli
