/*
 * Turns the command line into one Command value and carries out the commands that read the drives:
 * status, collect and metrics. Each of these gets a DrivePass, evaluateAll makes one DriveStatus
 * per drive of it, and the rows become JSON, plain text or, through driveMetrics, a Prometheus
 * exposition. The rows point into the drive list of the pass, so the pass has to outlive them.
 * runCollect lets the startup step read the drives first and then reuses that pass for the
 * textfile. Failures end as a line on the error stream and exit code 1.
 */
#include "cli.h"

#include "app/drive_pass.h"
#include "app/startup.h"
#include "drives/drive_data.h"
#include "drives/drive_evaluation.h"
#include "drives/drive_library.h"
#include "drives/drive_summary.h"
#include "drives/health.h"
#include "history/alert_rules.h"
#include "history/history_writer.h"
#include "history/reading_of_drive.h"
#include "history/self_test_of_drive.h"
#include "history_command.h"
#include "metrics/drive_counters.h"
#include "metrics/drive_metrics.h"
#include "metrics/exposition_text.h"
#include "metrics/textfile.h"
#include "output_text.h"
#include "platform/platform.h"
#include "records/data_folder_notice.h"
#include "records/logger.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string_view>

namespace cli {
namespace {

using Json = nlohmann::ordered_json;

// The JSON and metrics code works on std::string while the rest uses QString; toStdString gives
// UTF-8 whatever the locale.
std::string utf8(const QString &text)
{
    return text.toStdString();
}

// One drive as `status` shows it: what could be read, even when the summary or the
// health evaluation of this drive failed.
struct DriveStatus {
    // Not owned: points at an element of the list given to evaluateAll, which must stay alive and
    // unchanged while the status is in use.
    const DriveData *drive = nullptr;
    DriveSummary summary;
    // Empty when the drive has no S.M.A.R.T. data or its evaluation threw; shown as null in JSON
    // and "-" in the text, so that unknown is never mistaken for 0 percent.
    std::optional<double> health;
    QString type;
    // Kept as text and possibly empty; driveMetrics exports it only when it parses as a number.
    QString temperature;
    QString issues;
};

// Gives exactly one status per drive, in the order of the list. An exception from one drive turns
// into text in its issues and the loop goes on, so one bad drive cannot hide the others.
QList<DriveStatus> evaluateAll(const QList<DriveData> &drives)
{
    QList<DriveStatus> result;
    for (const DriveData &drive : drives) {
        DriveStatus status;
        status.drive = &drive;
        // Has its own try block so that an unreadable description leaves only the summary at its
        // defaults; the S.M.A.R.T. data below is still evaluated.
        try {
            status.summary = summarizeDrive(drive.description);
        } catch (const std::exception &error) {
            status.issues = QStringLiteral("The drive description cannot be read: %1").arg(error.what());
        }
        if (!drive.hasSmartData()) {
            // Nothing to evaluate: an empty attribute map would read as full health.
            status.type = kNoSmartDataText;
            // A description error noted above takes precedence, and the reason for the missing
            // data is then not shown.
            if (status.issues.isEmpty())
                status.issues = kNoSmartDataText + QStringLiteral(": ") + drive.noDataReason;
            result.append(status);
            continue;
        }
        try {
            const DriveEvaluation evaluation = evaluateDrive(drive);
            status.health = evaluation.health.health;
            status.type = evaluation.health.type;
            status.temperature = evaluation.temperature;
            // The evaluation's own issues are dropped when a description error is already noted,
            // but health, type and temperature are kept.
            if (status.issues.isEmpty())
                status.issues = evaluation.health.issues;
        } catch (const std::exception &error) {
            // Here health and temperature stay empty, and the type falls back to the kind reported
            // with the drive. The message replaces a description error noted earlier.
            status.type = drive.kind.isEmpty() ? QStringLiteral("Unknown") : drive.kind;
            status.issues = QStringLiteral("The drive's health cannot be evaluated: %1").arg(error.what());
        }
        result.append(status);
    }
    return result;
}

// The list of names decides the number of rows. The parallel lists are read with value(), which
// yields a default such as 0 or an empty text when a list is shorter, where at() would be out of
// range. "no" counts from 1, so the entry at index 0 gets "no": 1.
Json attributesJson(const DriveData &drive)
{
    Json attributes = Json::array();
    for (qsizetype i = 0; i < drive.attributeNames.size(); ++i) {
        attributes.push_back(
            { { "no", i + 1 }, { "id", drive.ids.value(i) }, { "name", utf8(drive.attributeNames.at(i)) },
                { "value", drive.values.value(i) }, { "worst", drive.worstValues.value(i) },
                { "threshold", drive.thresholds.value(i) }, { "raw", utf8(drive.rawValues.value(i)) } });
    }
    return attributes;
}

// The last self-test the history kept of the drive; null when none.
Json selfTestJson(const DriveData &drive, const DriveSummary &summary)
{
    // The history is looked up by the identity key made from drive and summary together;
    // driveMetrics builds the key the same way, so both outputs report the same test.
    const auto test = history::lastRecordedSelfTest(history::identityOfDrive(drive, summary).key());
    if (!test)
        return nullptr;
    // The stored time is in milliseconds since the epoch and is written as ISO 8601 in UTC, so the
    // output does not depend on the time zone of the machine.
    return { { "type", utf8(test->kind) }, { "result", utf8(test->result) },
        { "time", utf8(QDateTime::fromMSecsSinceEpoch(test->time, Qt::UTC).toString(Qt::ISODate)) } };
}

// Builds an array with one object per drive; without drives it is an empty array, which is still
// valid JSON. ordered_json keeps the keys in the order they are inserted here, so moving a line
// changes the output.
QString statusJson(const QList<DriveStatus> &statuses)
{
    Json array = Json::array();
    for (const DriveStatus &status : statuses) {
        Json object = { { "description", utf8(status.drive->description) }, { "disk", utf8(status.summary.disk) },
            { "model", utf8(status.summary.model) }, { "size", utf8(status.summary.size) },
            { "letters", utf8(status.summary.letters) } };
        // Both branches are wrapped in Json because the conditional operator needs one common type
        // for a number and null.
        object["health"] = status.health ? Json(*status.health) : Json(nullptr);
        object["type"] = utf8(status.type);
        object["temperature"] = utf8(status.temperature);
        object["issues"] = utf8(status.issues);
        object["verdict"] = utf8(verdictKeyword(status.drive->verdict));
        Json failing = Json::array();
        for (const QString &name : status.drive->verdict.failing)
            failing.push_back(utf8(name));
        object["failing"] = std::move(failing);
        object["self_test"] = selfTestJson(*status.drive, status.summary);
        object["attributes"] = attributesJson(*status.drive);
        array.push_back(std::move(object));
    }
    // Indents by 2 and leaves non-ASCII characters unescaped. The replace handler puts U+FFFD in
    // place of invalid UTF-8, where the default handler would throw and lose the whole listing.
    return QString::fromStdString(array.dump(2, ' ', false, Json::error_handler_t::replace));
}

// A size piece with its unit: the description gives whole gigabytes, with or without "GB".
QString gigabytes(const QString &size)
{
    // "500" becomes "500 GB", while "500 GB" and "500GB" are returned as they are.
    return size.endsWith(QStringLiteral("GB")) ? size : size + QStringLiteral(" GB");
}

// Renders the listing for people, headed by the reason when the pass has one. Health is rounded
// half up: 89.5 gives floor(90.0), shown as 90%, and 89.4 gives floor(89.9), shown as 89%. Texts
// that come from the drive go through terminalText before they are printed.
QString statusText(const QList<DriveStatus> &statuses, DrivePassOutcome outcome)
{
    const QString why = drivePassOutcomeText(outcome);
    // An empty list gets the plain sentence only when there is nothing more to explain. With
    // another outcome that has a text, the code goes on and prints that reason, followed by no
    // drive blocks.
    if (statuses.isEmpty() && (why.isEmpty() || outcome == DrivePassOutcome::NoDisk))
        return QStringLiteral("No drives found.\n");
    QString text;
    // A stream on a QString appends straight to it, so the text is complete at the return without
    // a flush.
    QTextStream out(&text);
    if (!why.isEmpty())
        out << why << "\n\n";
    for (const DriveStatus &status : statuses) {
        const DriveSummary &s = status.summary;
        out << "Drive " << terminalText(s.disk) << ": " << terminalText(s.model) << " (" << terminalText(s.size)
            << ")\n";
        out << "  Letters:      " << terminalText(s.letters) << '\n';
        // Without a space piece the summary repeats the size: nothing to say about free space.
        if (status.drive->description.split(u':').size() > 4)
            out << "  Space:        " << terminalText(gigabytes(s.freeSpace)) << " free of "
                << terminalText(gigabytes(s.totalSpace)) << '\n';
        // Rounded as the card shows it; --json keeps the exact figure.
        out << "  Health:       "
            << (status.health ? QString::number(static_cast<qint64>(std::floor(*status.health + 0.5))) + u'%'
                              : QStringLiteral("-"))
            << '\n';
        out << "  Type:         " << terminalText(status.type) << '\n';
        out << "  " << terminalText(verdictLine(status.drive->verdict)) << '\n';
        out << "  Temperature:  "
            << (status.temperature.isEmpty() ? QStringLiteral("-")
                                             : terminalText(status.temperature) + QStringLiteral(" °C"))
            << '\n';
        out << "  Attributes:   " << status.drive->attributeNames.size() << '\n';
        // Split first so that each issue passes through terminalText on its own and the join can
        // indent every line by four spaces. An empty text still splits into one empty line.
        QStringList issues = status.issues.split(QLatin1Char('\n'));
        for (QString &line : issues)
            line = terminalText(line);
        out << "  Issues:\n    " << issues.join(QStringLiteral("\n    ")) << "\n\n";
    }
    return text;
}

// The drives as the metrics show them, each with the serial number read in its own pass.
std::vector<metrics::DriveMetrics> driveMetrics(const QList<DriveStatus> &statuses)
{
    // Read from the environment once, so the same limits apply to all drives of the exposition.
    const history::TemperatureLimits limits
        = history::TemperatureLimits::fromEnvironment(QProcessEnvironment::systemEnvironment());
    std::vector<metrics::DriveMetrics> result;
    for (qsizetype i = 0; i < statuses.size(); ++i) {
        const DriveStatus &status = statuses.at(i);
        const DriveData &drive = *status.drive;
        // Fields that are not named here and not set below keep their defaults. That is how a
        // value that could not be read stays distinct from a real 0.
        metrics::DriveMetrics sample { .disk = utf8(status.summary.disk),
            .serial = utf8(drive.serialNumber),
            .device = utf8(drive.device),
            .model = utf8(status.summary.model),
            .type = utf8(status.type),
            .size = utf8(status.summary.size),
            .firmware = utf8(drive.firmware),
            .healthPercent = status.health,
            .nvme = drive.nvme };
        // A capacity of 0 or less counts as unknown and leaves the field unset.
        if (drive.capacityBytes > 0)
            sample.capacityBytes = static_cast<double>(drive.capacityBytes);
        bool isNumber = false;
        const double temperature = status.temperature.toDouble(&isNumber);
        if (isNumber) {
            sample.temperatureCelsius = temperature;
            sample.temperatureLimitCelsius = limits.limitFor(status.type);
        }
        // Three results are possible: failing gives true, an explicit Passed gives false, and a
        // verdict that is neither leaves smartFailed unset, so a drive that gave no assessment is
        // not reported as healthy.
        if (drive.verdict.reportsFailing())
            sample.smartFailed = true;
        else if (drive.verdict.assessment == DriveVerdict::Assessment::Passed)
            sample.smartFailed = false;
        if (const auto test = history::lastRecordedSelfTest(history::identityOfDrive(drive, status.summary).key())) {
            // Any result other than exactly "passed" counts as not passed. With no recorded test
            // both self-test fields stay unset.
            sample.selfTestPassed = test->result == QLatin1String("passed");
            // Milliseconds to seconds, dividing by a double to keep the fraction: 1500 becomes
            // 1.5.
            sample.selfTestTimestampSeconds = static_cast<double>(test->time) / 1000.0;
        }
        for (qsizetype j = 0; j < drive.attributeNames.size(); ++j) {
            // As in attributesJson, value() covers lists shorter than the names. The raw value is
            // held as text and converted by hexNumber here.
            sample.attributes.push_back({ .id = drive.ids.value(j),
                .name = utf8(drive.attributeNames.at(j)),
                .value = drive.values.value(j),
                .worst = drive.worstValues.value(j),
                .threshold = drive.thresholds.value(j),
                .raw = metrics::hexNumber(utf8(drive.rawValues.value(j))) });
        }
        // Comes after the attribute loop so that it works on the complete sample, and before the
        // move, after which sample must not be used.
        metrics::deriveCounters(sample);
        result.push_back(std::move(sample));
    }
    return result;
}

// The exposition of a pass, read now unless `pass` holds one just read; `failure` says why the
// drives could not be read, also when the library worked but could read none of them (no
// smartctl, no rights). `earlierStepsSucceeded` false marks the collection failed even when
// they were. A drive left asleep keeps the samples it had in `previous`, the exposition of the
// collection before, so that a failing drive does not vanish from the monitoring (and its
// alerts do not resolve) only because it sleeps.
std::string driveMetricsText(bool earlierStepsSucceeded, DriveWake wake, std::optional<DrivePass> pass,
    const QByteArray &previous, QString &failure)
{
    // Starts as failed and turns successful only at the end of the try block, so any exception on
    // the way leaves the collection marked as failed.
    metrics::CollectMetrics collect { .success = false,
        .timestampSeconds = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0 };
    std::vector<metrics::DriveMetrics> drives;
    std::vector<metrics::Sample> carried;
    try {
        // `pass` is a by-value parameter, so a pass read here lives until the function returns, as
        // the pointers made by evaluateAll in the next statement need.
        if (!pass)
            pass = driveLibrary(platform::BindingSet::MainAndStartup).readAll(wake);
        drives = driveMetrics(evaluateAll(pass->drives));
        // Drives are matched by device name, so the names in the pass's asleep list must have the
        // same form as DriveData::device.
        std::set<std::string> asleep;
        for (const QString &name : std::as_const(pass->asleep))
            asleep.insert(utf8(name));
        std::set<std::string> readNow;
        for (metrics::DriveMetrics &drive : drives) {
            // Listed with the reading the library kept from before it fell asleep.
            drive.active = !asleep.contains(drive.device);
            // A drive goes into readNow only when it was listed awake. Passing both sets lets
            // sleepingDriveSamples tell the drives with a fresh reading from those that sleep.
            if (drive.active)
                readNow.insert(drive.device);
        }
        carried
            = metrics::sleepingDriveSamples(std::string_view(previous.constData(), previous.size()), asleep, readNow);
        // Both callers put "the drives could not be read: " in front of the reason, so the similar
        // prefix is cut off to avoid saying it twice. Other outcomes, an absence of disks
        // included, count as a collection that worked.
        if (pass->outcome == DrivePassOutcome::NoSmartctl || pass->outcome == DrivePassOutcome::NoRights)
            failure = drivePassOutcomeText(pass->outcome).remove(QStringLiteral("No drive could be read: "));
        else
            collect.success = earlierStepsSucceeded;
    } catch (const std::exception &error) {
        // simplified() folds line breaks into spaces, which keeps the report to the one line the
        // callers print.
        failure = QString::fromUtf8(error.what()).simplified();
    }
    // Reached after a failure too: the exposition is then built with success false and whatever
    // was gathered before, so that monitoring can see the failed collection.
    return metrics::exposition(drives, collect, carried);
}

// The textfile the collection before wrote; empty when there is none or it cannot be read.
QByteArray previousTextfile(const QString &folder)
{
    QFile file(QDir(folder).filePath(QLatin1String(metrics::textfileName)));
    constexpr qint64 kLargestTextfile = 64 * 1024 * 1024;
    // A file above 64 MiB (67108864 bytes) is treated like a missing one instead of being loaded
    // into memory; sleeping drives then have no earlier samples to carry over.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestTextfile)
        return {};
    return file.readAll();
}

} // namespace

// Expects the arguments after the word "report". The kind must come first and the options may
// follow in any order, each at most once: a repeated option fails its condition and ends in the
// "unexpected argument" branch.
static Command parseReport(const QStringList &arguments)
{
    Report report;
    // value(0) gives an empty string for an empty list, so a bare "report" reaches the message
    // below instead of reading out of bounds.
    if (arguments.value(0) == QLatin1String("smart"))
        report.kind = Report::Kind::Smart;
    else if (arguments.value(0) == QLatin1String("computer"))
        report.kind = Report::Kind::Computer;
    else
        return BadArguments { QStringLiteral("report: say which report, smart or computer") };
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &option = arguments.at(i);
        const bool hasValue = i + 1 < arguments.size();
        if (option == QLatin1String("--landscape") && !report.landscape) {
            report.landscape = true;
        } else if (option == QLatin1String("--paper") && hasValue && report.paper.isEmpty()) {
            // The increment consumes the value, so the loop does not see it as an option. When
            // --paper is the last argument, hasValue is false and the option itself is reported as
            // unexpected.
            report.paper = arguments.at(++i);
            if (report.paper != QLatin1String("A4") && report.paper != QLatin1String("Letter"))
                return BadArguments {
                    QStringLiteral("report: --paper takes A4 or Letter, not '%1'").arg(report.paper)
                };
        } else if (option == QLatin1String("--output") && hasValue && report.output.isEmpty()) {
            report.output = arguments.at(++i);
        } else {
            return BadArguments { QStringLiteral("report: unexpected argument '%1'").arg(option) };
        }
    }
    // Also catches an --output given with an empty value, since that leaves the field empty.
    if (report.output.isEmpty())
        return BadArguments { QStringLiteral("report: --output FILE is required") };
    return report;
}

// Only parses: nothing is read or started, and errors come back as BadArguments for the caller to
// report. The first argument selects the command, and each branch returns, so the message at the
// end is reached only by an unknown word.
Command parseCommandLine(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return StartApplication {};
    const QString &first = arguments.first();
    if (first == QLatin1String("--help") || first == QLatin1String("-h"))
        return arguments.size() == 1 ? Command { ShowHelp {} }
                                     : Command { BadArguments { QStringLiteral("--help takes no arguments") } };
    if (first == QLatin1String("--version"))
        return arguments.size() == 1 ? Command { ShowVersion {} }
                                     : Command { BadArguments { QStringLiteral("--version takes no arguments") } };
    if (first == QLatin1String("status")) {
        Status status;
        for (const QString &option : arguments.mid(1)) {
            // The second condition rejects a repeated --json.
            if (option != QLatin1String("--json") || status.json)
                return BadArguments { QStringLiteral("status: unexpected argument '%1'").arg(option) };
            status.json = true;
        }
        return status;
    }
    if (first == QLatin1String("collect")) {
        Collect collect;
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            // For "collect --textfile DIR", i is 1 and the increment below moves it to DIR, which
            // ends the loop. A missing folder, an empty one or a second --textfile fails this test
            // and gets the message of the next branch.
            if (arguments.at(i) == QLatin1String("--textfile") && i + 1 < arguments.size()
                && collect.textfileFolder.isEmpty() && !arguments.at(i + 1).isEmpty()) {
                collect.textfileFolder = arguments.at(++i);
            } else if (arguments.at(i) == QLatin1String("--textfile")) {
                return BadArguments { QStringLiteral("collect: --textfile takes one folder") };
            } else {
                return BadArguments { QStringLiteral("collect: unexpected argument '%1'").arg(arguments.at(i)) };
            }
        }
        return collect;
    }
    if (first == QLatin1String("metrics")) {
        if (arguments.size() > 1)
            return BadArguments { QStringLiteral("metrics: unexpected argument '%1'").arg(arguments.at(1)) };
        return Metrics {};
    }
    if (first == QLatin1String("report"))
        return parseReport(arguments.mid(1));
    if (first == QLatin1String("history")) {
        History history;
        // The history, alerts, notify, selftest and record parsers share one contract: they fill
        // the struct passed in and return a message only when the arguments are wrong. The struct
        // is used only when no message came back.
        if (const auto bad = parseHistoryArguments(arguments.mid(1), history))
            return BadArguments { *bad };
        return history;
    }
    if (first == QLatin1String("alerts")) {
        Alerts alerts;
        if (const auto bad = parseAlertsArguments(arguments.mid(1), alerts))
            return BadArguments { *bad };
        return alerts;
    }
    if (first == QLatin1String("notify")) {
        Notify notify;
        if (const auto bad = parseNotifyArguments(arguments.mid(1), notify))
            return BadArguments { *bad };
        return notify;
    }
    if (first == QLatin1String("selftest")) {
        SelfTest selfTest;
        if (const auto bad = parseSelfTestArguments(arguments.mid(1), selfTest))
            return BadArguments { *bad };
        return selfTest;
    }
    // Not in the help: the window's history writer runs it, people have no use for it.
    if (first == QLatin1String(history::kRecordCommand)) {
        RecordHistory record;
        if (const auto bad = parseRecordHistoryArguments(arguments.mid(1), record))
            return BadArguments { *bad };
        return record;
    }
    return BadArguments { QStringLiteral("unknown command '%1' (try --help)").arg(first) };
}

// Maintained by hand beside parseCommandLine: a command or option added there appears here only
// when this text is changed too.
QString helpText()
{
    return QStringLiteral("Usage: zovrek [COMMAND]\n"
                          "\n"
                          "Without a command, starts the application.\n"
                          "\n"
                          "Commands:\n"
                          "  status [--json]  read and evaluate every drive and print it; writes nothing\n"
                          "  collect [--textfile DIR]\n"
                          "                   gather battery, drives and hardware facts once into the profile,\n"
                          "                   the data log and the history, without a window; prints the\n"
                          "                   alerts it raised, one per line; with --textfile also write\n"
                          "                   the drive metrics to DIR/zovrek.prom for node_exporter\n"
                          "  metrics          print every drive's metrics in the Prometheus text format\n"
                          "  history [--drive SERIAL] [--since YYYY-MM-DD] [--json|--csv]\n"
                          "                   print the stored readings, oldest first\n"
                          "  alerts [--json]  print the stored alerts, newest first\n"
                          "  selftest DRIVE short|long|conveyance [--wait]\n"
                          "  selftest DRIVE --abort | --log [--json]\n"
                          "                   start, abort or list the drive's own self-tests (DRIVE: its\n"
                          "                   serial number or the disk number status prints); --wait shows\n"
                          "                   the progress and exits 0 when the test passed, 1 when not\n"
                          "  report smart|computer [--paper A4|Letter] [--landscape] --output FILE\n"
                          "                   build the drive S.M.A.R.T. report or the computer report as PDF\n"
                          "  notify --test [TARGET]\n"
                          "                   send a test message to every target of notify.conf (or TARGET),\n"
                          "                   one line each; exit 1 when any was not sent\n"
                          "  notify --send    send the alert messages waiting in the history's queue\n"
                          "  --help           show this text\n"
                          "  --version        show the program's version\n"
                          "\n"
                          "Settings (environment): PROGRAMDATA, ZOVREK_SMART_CAPTURE, ZOVREK_SMARTCTL,\n"
                          "  ZOVREK_SMARTCTL_TIMEOUT_MS, ZOVREK_API_URL, ZOVREK_NETWORK_TIMEOUT_MS,\n"
                          "  ZOVREK_HDD_TEMP_LIMIT, ZOVREK_SSD_TEMP_LIMIT\n"
                          "\n"
                          "Alerts by e-mail and webhooks: targets in /etc/zovrek/notify.conf (a user's own in\n"
                          "  $XDG_CONFIG_HOME/zovrek/notify.conf; ZOVREK_NOTIFY_CONFIG names another file), see\n"
                          "  /usr/share/doc/zovrek/notify.conf.example; ZOVREK_NOTIFY_CA, ZOVREK_NOTIFY_TIMEOUT_MS,\n"
                          "  ZOVREK_NOTIFY_RETRY_MS\n");
}

int runStatus(const Status &status, QTextStream &out, QTextStream &err)
{
    DrivePass pass;
    try {
        // An explicit request may wake sleeping drives, whereas the collection, meant for
        // scheduled runs, leaves them asleep.
        pass = driveLibrary(platform::BindingSet::MainAndStartup).readAll(DriveWake::MayWake);
    } catch (const std::exception &error) {
        err << "zovrek: " << error.what() << '\n';
        return 1;
    }
    const QList<DriveStatus> statuses = evaluateAll(pass.drives);
    // With --json the outcome goes to the error stream below, so that standard output stays
    // parseable JSON; the plain text already carries the reason at its top.
    out << (status.json ? statusJson(statuses) + QLatin1Char('\n') : statusText(statuses, pass.outcome));
    if (status.json && pass.outcome != DrivePassOutcome::DrivesRead)
        err << "zovrek: " << drivePassOutcomeText(pass.outcome) << '\n';
    // A scheduled check must not read "no drive could be read for want of rights" as healthy.
    if (pass.outcome == DrivePassOutcome::NoRights) {
        err << "zovrek: run it as administrator: sudo zovrek status" << (status.json ? " --json" : "") << '\n';
        return 1;
    }
    // Outcomes other than NoRights end with 0 even when no drive was found, because the listing
    // itself worked.
    return 0;
}

// Works in a fixed order: check the textfile folder, run the startup step, save the log, then
// write the metrics. exitCode only ever goes from 0 to 1, so a later success cannot cover an
// earlier failure.
int runCollect(const Collect &command, QTextStream &err)
{
    const bool textfile = !command.textfileFolder.isEmpty();
    if (textfile) {
        if (const std::optional<QString> problem = metrics::textfileFolderProblem(command.textfileFolder)) {
            err << "zovrek: collect: the metrics cannot be written: " << *problem << '\n';
            return 1;
        }
    }
    // Qt::endl flushes, so the notice is visible before the long hardware step starts.
    if (const QString notice = records::dataFolderNotice(); !notice.isEmpty())
        err << "zovrek: " << notice << Qt::endl;
    // The reason is caught inside the task: waiting on a task that throws never returns.
    // A scheduled job sees only the exit code and this one line: a data log that could not be
    // written fails the run as a profile does, though the profile is still written.
    auto collect = []() -> QCoro::Task<QString> {
        try {
            // The temporary Startup lives until this full expression ends, which includes the time
            // the coroutine is suspended. An empty result means the data log was written too;
            // exceptions are reported as a failure of the profile.
            const QString dataLogFailure
                = co_await Startup {}.loadHardwareInfo(DriveWake::LeaveAsleep, ProfileRefresh::OnlyWhenRegistered);
            if (dataLogFailure.isEmpty())
                co_return QString();
            co_return QStringLiteral("the data log was not written: ") + dataLogFailure.simplified();
        } catch (const std::exception &error) {
            co_return QStringLiteral("the profile was not written: ") + QString::fromUtf8(error.what()).simplified();
        } catch (...) {
            co_return QString::fromLatin1("the profile was not written: unknown failure");
        }
    };
    // Runs an event loop until the task finishes, so a QCoreApplication must already exist. An
    // empty reason means success.
    const QString reason = QCoro::waitFor(collect());
    // The lines kept off the console (a damaged profile, drives without data) go to the log.
    if (!records::Logger::messages().isEmpty()) {
        // Failing to save the log is deliberately ignored: it changes neither the exit code nor
        // the steps that follow.
        try {
            records::saveLogToFile();
        } catch (const std::exception &) {
        }
    }
    int exitCode = 0;
    if (!reason.isEmpty()) {
        err << "zovrek: collect: " << reason << '\n';
        exitCode = 1;
    }
    // Its line is said where the pass was recorded.
    if (collectHistoryFailed())
        exitCode = 1;
    if (!textfile)
        return exitCode;
    // Written even when the profile was not, so that the monitoring sees the failure; from the
    // pass the collection has just read, when it got that far.
    QString failure;
    // The old textfile has to be read here, before writeTextfile below replaces it, or the samples
    // of sleeping drives would be lost. If the startup step left no pass, driveMetricsText reads
    // the drives itself, without waking them. When the profile failed, exitCode is 1, so the file
    // is still written but marks the collection as failed.
    const std::string text = driveMetricsText(exitCode == 0, DriveWake::LeaveAsleep, takeLatestMainDrivePass(),
        previousTextfile(command.textfileFolder), failure);
    if (!failure.isEmpty()) {
        err << "zovrek: collect: the drives could not be read: " << failure << '\n';
        exitCode = 1;
    }
    // Runs even after a read failure, so that the file shows the failed collection rather than
    // keeping the earlier, successful one.
    if (const std::optional<QString> problem
        = metrics::writeTextfile(command.textfileFolder, QByteArray::fromStdString(text))) {
        err << "zovrek: collect: the metrics were not written: " << *problem << '\n';
        exitCode = 1;
    }
    return exitCode;
}

int runMetrics(QTextStream &out, QTextStream &err)
{
    QString failure;
    // There are no earlier steps that could have failed, hence true, and no previous exposition,
    // so nothing is carried over. The text is printed before the failure is checked, so a scraper
    // gets the failed collection as a metric as well as the exit code.
    out << QString::fromStdString(driveMetricsText(true, DriveWake::MayWake, std::nullopt, {}, failure));
    if (failure.isEmpty())
        return 0;
    err << "zovrek: metrics: the drives could not be read: " << failure << '\n';
    return 1;
}

} // namespace cli
