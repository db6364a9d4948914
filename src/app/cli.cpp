#include "cli.h"

#include "app/api.h"
#include "app/startup.h"
#include "drives/drive_data.h"
#include "drives/drive_evaluation.h"
#include "drives/drive_library.h"
#include "drives/drive_summary.h"
#include "drives/health.h"
#include "platform/platform.h"

#include <QCoro/QCoroTask>
#include <QTextStream>
#include <nlohmann/json.hpp>
#include <optional>

namespace cli {
namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// One drive as `status` shows it: what could be read, even when the summary or the
// health evaluation of this drive failed.
struct DriveStatus {
    const DriveData *drive = nullptr;
    DriveSummary summary;
    std::optional<double> health;
    QString type;
    QString temperature;
    QString issues;
};

QList<DriveStatus> evaluateAll(const QList<DriveData> &drives, Api &api)
{
    QList<DriveStatus> result;
    for (const DriveData &drive : drives) {
        DriveStatus status;
        status.drive = &drive;
        try {
            status.summary = summarizeDrive(drive.description);
        } catch (const std::exception &error) {
            status.issues = QStringLiteral("The drive description cannot be read: %1").arg(error.what());
        }
        try {
            const DriveEvaluation evaluation = evaluateDrive(drive, api);
            status.health = evaluation.health.health;
            status.type = evaluation.health.type;
            status.temperature = evaluation.temperature;
            if (status.issues.isEmpty())
                status.issues = evaluation.health.issues;
        } catch (const std::exception &error) {
            status.type = api.currentDriveType;
            status.issues = QStringLiteral("The drive's health cannot be evaluated: %1").arg(error.what());
        }
        result.append(status);
    }
    return result;
}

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

QString statusJson(const QList<DriveStatus> &statuses)
{
    Json array = Json::array();
    for (const DriveStatus &status : statuses) {
        Json object = { { "description", utf8(status.drive->description) }, { "disk", utf8(status.summary.disk) },
            { "model", utf8(status.summary.model) }, { "size", utf8(status.summary.size) },
            { "letters", utf8(status.summary.letters) } };
        object["health"] = status.health ? Json(*status.health) : Json(nullptr);
        object["type"] = utf8(status.type);
        object["temperature"] = utf8(status.temperature);
        object["issues"] = utf8(status.issues);
        object["verdict"] = utf8(verdictKeyword(status.drive->verdict));
        Json failing = Json::array();
        for (const QString &name : status.drive->verdict.failing)
            failing.push_back(utf8(name));
        object["failing"] = std::move(failing);
        object["attributes"] = attributesJson(*status.drive);
        array.push_back(std::move(object));
    }
    return QString::fromStdString(array.dump(2, ' ', false, Json::error_handler_t::replace));
}

QString statusText(const QList<DriveStatus> &statuses)
{
    if (statuses.isEmpty())
        return QStringLiteral("No drives found.\n");
    QString text;
    QTextStream out(&text);
    for (const DriveStatus &status : statuses) {
        const DriveSummary &s = status.summary;
        out << "Drive " << s.disk << ": " << s.model << " (" << s.size << ")\n";
        out << "  Letters:      " << s.letters << '\n';
        if (!s.freeSpace.isEmpty() || !s.totalSpace.isEmpty())
            out << "  Free / total: " << s.freeSpace << " / " << s.totalSpace << '\n';
        out << "  Health:       "
            << (status.health ? healthText(*status.health) + QStringLiteral(" %") : QStringLiteral("-")) << '\n';
        out << "  Type:         " << status.type << '\n';
        out << "  " << verdictLine(status.drive->verdict) << '\n';
        out << "  Temperature:  "
            << (status.temperature.isEmpty() ? QStringLiteral("-") : status.temperature + QStringLiteral(" °C"))
            << '\n';
        out << "  Attributes:   " << status.drive->attributeNames.size() << '\n';
        out << "  Issues:\n    " << QString(status.issues).replace(QLatin1Char('\n'), QStringLiteral("\n    "))
            << "\n\n";
    }
    return text;
}

} // namespace

static Command parseReport(const QStringList &arguments)
{
    Report report;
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
    if (report.output.isEmpty())
        return BadArguments { QStringLiteral("report: --output FILE is required") };
    return report;
}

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
            if (option != QLatin1String("--json") || status.json)
                return BadArguments { QStringLiteral("status: unexpected argument '%1'").arg(option) };
            status.json = true;
        }
        return status;
    }
    if (first == QLatin1String("collect")) {
        if (arguments.size() > 1)
            return BadArguments { QStringLiteral("collect: unexpected argument '%1'").arg(arguments.at(1)) };
        return Collect {};
    }
    if (first == QLatin1String("report"))
        return parseReport(arguments.mid(1));
    if (first == QLatin1String("history")) {
        History history;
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
    return BadArguments { QStringLiteral("unknown command '%1' (try --help)").arg(first) };
}

QString helpText()
{
    return QStringLiteral(
        "Usage: zovrek [COMMAND]\n"
        "\n"
        "Without a command, starts the application.\n"
        "\n"
        "Commands:\n"
        "  status [--json]  read and evaluate every drive and print it; writes nothing\n"
        "  collect          gather battery, drives and hardware facts once into the profile,\n"
        "                   the data log and the history, without a window; prints the\n"
        "                   alerts it raised, one per line\n"
        "  history [--drive SERIAL] [--since YYYY-MM-DD] [--json|--csv]\n"
        "                   print the stored readings, oldest first\n"
        "  alerts [--json]  print the stored alerts, newest first\n"
        "  report smart|computer [--paper A4|Letter] [--landscape] --output FILE\n"
        "                   build the drive S.M.A.R.T. report or the computer report as PDF\n"
        "  --help           show this text\n"
        "  --version        show the program's version\n"
        "\n"
        "Settings (environment): PROGRAMDATA, ZOVREK_SMART_CAPTURE, ZOVREK_SMARTCTL, ZOVREK_API_URL,\n"
        "  ZOVREK_NETWORK_TIMEOUT_MS, ZOVREK_HDD_TEMP_LIMIT, ZOVREK_SSD_TEMP_LIMIT\n");
}

int runStatus(const Status &status, QTextStream &out, QTextStream &err)
{
    // A state of its own: status starts from the "Unknown" drive type like a fresh
    // program and leaves nothing behind.
    Api api;
    QList<DriveData> drives;
    try {
        drives = initializeAllDriveData(driveLibrary(platform::BindingSet::MainAndStartup), &api);
    } catch (const std::exception &error) {
        err << "zovrek: " << error.what() << '\n';
        return 1;
    }
    const QList<DriveStatus> statuses = evaluateAll(drives, api);
    out << (status.json ? statusJson(statuses) + QLatin1Char('\n') : statusText(statuses));
    return 0;
}

int runCollect(QTextStream &err)
{
    // The reason is caught inside the task: waiting on a task that throws never returns.
    auto collect = []() -> QCoro::Task<QString> {
        try {
            co_await Startup {}.loadHardwareInfo();
            co_return QString();
        } catch (const std::exception &error) {
            co_return QString::fromUtf8(error.what()).simplified();
        } catch (...) {
            co_return QString::fromLatin1("unknown failure");
        }
    };
    const QString reason = QCoro::waitFor(collect());
    if (reason.isEmpty())
        return 0;
    err << "zovrek: collect: the profile was not written: " << reason << '\n';
    return 1;
}

} // namespace cli
