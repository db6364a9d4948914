#pragma once

#include "history_command.h"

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
struct Report {
    enum class Kind { Smart, Computer };
    Kind kind = Kind::Smart;
    QString paper; // "A4" or "Letter"; empty: the paper of the system's country
    bool landscape = false;
    QString output;
};
struct BadArguments {
    QString message;
};
using Command
    = std::variant<StartApplication, ShowHelp, ShowVersion, Status, BadArguments, Collect, Report, History, Alerts>;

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

// Builds one of the two PDF reports headless into `report.output`, after filling the Api
// from the drives and the profile as the application does. 0 when the file was written,
// else 1 after one line on `err`.
int runReport(const Report &report, QTextStream &err);

} // namespace cli
