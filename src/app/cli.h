#pragma once

#include <QString>
#include <QStringList>
#include <variant>

class QTextStream;

namespace cli {

struct StartApplication { };
struct ShowHelp { };
struct ShowVersion { };
struct Status {
    bool json = false;
};
struct Collect { };
struct BadArguments {
    QString message;
};
using Command = std::variant<StartApplication, ShowHelp, ShowVersion, Status, BadArguments, Collect>;

// `arguments` excludes the program name.
Command parseCommandLine(const QStringList &arguments);

QString helpText();

// Reads every drive, evaluates each once in library order and prints it. Returns the
// process exit code: 0 when the listing worked, 1 when the drive library failed.
int runStatus(const Status &status, QTextStream &out, QTextStream &err);

// Runs the hardware-information step once, without a window, on the running
// QCoreApplication's loop. Returns 0 when the profile was written, else 1 after one line
// on `err` giving the reason.
int runCollect(QTextStream &err);

} // namespace cli
