#pragma once

#include "history_command.h"
#include "notify_command.h"
#include "selftest_command.h"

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
struct Collect {
    QString textfileFolder; // also write the drive metrics there for node_exporter; empty: do not
};
struct Metrics { };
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
using Command = std::variant<StartApplication, ShowHelp, ShowVersion, Status, BadArguments, Collect, Report, Metrics,
    History, Alerts, RecordHistory, Notify, SelfTest>;

// `arguments` excludes the program name.
Command parseCommandLine(const QStringList &arguments);

QString helpText();

// Reads every drive, evaluates each once in library order and prints it. Returns the
// process exit code: 0 when the listing worked, 1 when the drive library failed.
int runStatus(const Status &status, QTextStream &out, QTextStream &err);

// Runs the hardware-information step once, without a window, on the running
// QCoreApplication's loop, then with a textfile folder writes the drive metrics there
// (zovrek.prom). Returns 0 when all of it was written, else 1 after one line on `err` per
// failure; a textfile folder that cannot take the file fails at once, before any work.
int runCollect(const Collect &collect, QTextStream &err);

// Reads and evaluates every drive as `status` does and prints the Prometheus exposition.
// Returns 0, or 1 after one line on `err` when the drive library failed (the exposition
// then says so in zovrek_collect_success).
int runMetrics(QTextStream &out, QTextStream &err);

// Builds one of the two PDF reports headless into `report.output`, after filling the Api
// from the drives and the profile as the application does. 0 when the file was written,
// else 1 after one line on `err`.
int runReport(const Report &report, QTextStream &err);

} // namespace cli
