/*
 * Turns command-line arguments into option structs, runs the history commands on them, and stores
 * the drive readings that a pass delivers. A parser returns an error message, or no value when all
 * arguments were taken; a run function then writes to the streams it is given and returns the exit
 * code. The two listing commands only read the store, while the record command and the collect
 * sink add readings to it and queue the alerts these raise. Results are gathered before they are
 * printed, so a store failure in a run function leaves its output empty.
 */
#include "history_command.h"

#include "app/notify_command.h"
#include "app/selftest_command.h"
#include "history/history_pass.h"
#include "history/history_store.h"
#include "history/history_writer.h"
#include "history/reading_json.h"
#include "output_text.h"
#include "records/data_folder.h"
#include "records/logger.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTextStream>
#include <nlohmann/json.hpp>

namespace cli {
namespace {

using Json = nlohmann::ordered_json;

// The position is the link to a reading's counters: name i labels counters[i], as JSON key and as
// column title. A larger kCounterCount would still compile and leave null names at the end, so
// extend both together.
constexpr const char *kCounterNames[history::kCounterCount] = { "reallocated", "pending", "uncorrectable",
    "reallocation_events", "media_errors", "percentage_used", "life_left", "power_on_hours", "unsafe_shutdowns" };

// Gives UTC to the whole second: 1500 becomes 1970-01-01T00:00:01Z.
QString timeText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate);
}

// A missing value becomes null, which keeps it apart from a measured 0.
Json optionalJson(const auto &value)
{
    return value ? Json(*value) : Json(nullptr);
}

// A missing value leaves the cell empty; a measured 0 prints as "0".
QString optionalText(const auto &value)
{
    return value ? QString::number(*value) : QString();
}

// No value means there is no history yet, which callers treat as an empty list and not as a
// failure.
std::optional<history::HistoryStore> openStore()
{
    // Reading an absent history makes none: there is nothing to show.
    if (!QFileInfo::exists(history::HistoryStore::defaultPath()))
        return std::nullopt;
    return std::optional<history::HistoryStore>(std::in_place, history::HistoryStore::defaultPath());
}

} // namespace

// Expects a freshly made `history`: the fields themselves show whether an option was already
// given, so a repeated one falls through to the last branch. On an error the fields set so far
// stay set.
std::optional<QString> parseHistoryArguments(const QStringList &arguments, History &history)
{
    bool formatGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &option = arguments.at(i);
        // An option at the end without its value matches no branch that needs one and is reported
        // as unexpected.
        const bool hasValue = i + 1 < arguments.size();
        if (option == QLatin1String("--drive") && hasValue && history.serial.isEmpty()) {
            history.serial = arguments.at(++i);
            // An empty serial is the "not given" state of the field, so it cannot also be accepted
            // as a value.
            if (history.serial.isEmpty())
                return QStringLiteral("history: --drive takes a serial number");
        } else if (option == QLatin1String("--since") && hasValue && !history.since) {
            // The increment moves i onto the value, so the message below quotes the date and not
            // the option. A day that does not exist, such as 2024-02-30, is refused too.
            const QDate date = QDate::fromString(arguments.at(++i), QStringLiteral("yyyy-MM-dd"));
            if (!date.isValid())
                return QStringLiteral("history: --since takes a date as YYYY-MM-DD, not '%1'").arg(arguments.at(i));
            history.since = date;
        } else if ((option == QLatin1String("--json") || option == QLatin1String("--csv")) && !formatGiven) {
            // The format field has no "not given" state, so this flag is what refuses `--json
            // --csv`.
            formatGiven = true;
            history.format = option == QLatin1String("--json") ? History::Format::Json : History::Format::Csv;
        } else {
            return QStringLiteral("history: unexpected argument '%1'").arg(option);
        }
    }
    return std::nullopt;
}

std::optional<QString> parseAlertsArguments(const QStringList &arguments, Alerts &alerts)
{
    for (const QString &option : arguments) {
        if (option != QLatin1String("--json") || alerts.json)
            return QStringLiteral("alerts: unexpected argument '%1'").arg(option);
        alerts.json = true;
    }
    return std::nullopt;
}

// With no history the exit code is still 0: JSON gives an empty array, the other formats just the
// header line.
int runHistory(const History &options, QTextStream &out, QTextStream &err)
{
    QList<history::Reading> readings;
    try {
        std::optional<history::HistoryStore> store = openStore();
        std::optional<qint64> since;
        // The day starts at local midnight although times are printed in UTC: at UTC+2, --since
        // 2024-05-10 starts at 2024-05-09T22:00:00Z.
        if (options.since)
            since = options.since->startOfDay().toMSecsSinceEpoch();
        if (store)
            readings = store->readings(options.serial, since);
    } catch (const std::exception &error) {
        err << "zovrek: " << error.what() << '\n';
        return 1;
    }

    if (options.format == History::Format::Json) {
        Json array = Json::array();
        for (const history::Reading &r : readings) {
            // ordered_json keeps the keys in the order they are added here.
            Json object = { { "time", timeText(r.time).toStdString() }, { "serial", r.drive.serial.toStdString() },
                { "model", r.drive.model.toStdString() }, { "size", r.drive.size.toStdString() },
                { "disk", r.drive.disk.toStdString() } };
            object["health"] = optionalJson(r.health);
            object["type"] = r.type.toStdString();
            object["temperature"] = optionalJson(r.temperature);
            object["verdict"] = r.verdict.toStdString();
            for (int i = 0; i < history::kCounterCount; ++i)
                object[kCounterNames[i]] = optionalJson(r.counters.at(static_cast<size_t>(i)));
            array.push_back(std::move(object));
        }
        // `replace` puts a substitute character in place of invalid UTF-8; the default handler
        // would throw, and this call stands outside the try block.
        out << QString::fromStdString(array.dump(2, ' ', false, Json::error_handler_t::replace)) << '\n';
        return 0;
    }
    const QString separator = options.format == History::Format::Csv ? QStringLiteral(",") : QStringLiteral("\t");
    // These titles must stay in the same order as the fields of each row below, with the counters
    // last in both.
    QStringList header { QStringLiteral("time"), QStringLiteral("serial"), QStringLiteral("model"),
        QStringLiteral("size"), QStringLiteral("disk"), QStringLiteral("health"), QStringLiteral("type"),
        QStringLiteral("temperature"), QStringLiteral("verdict") };
    for (const char *name : kCounterNames)
        header.append(QString::fromLatin1(name));
    out << header.join(separator) << '\n';
    for (const history::Reading &r : readings) {
        QStringList fields { timeText(r.time), r.drive.serial, r.drive.model, r.drive.size, r.drive.disk,
            r.health ? QString::number(*r.health) : QString(), r.type, optionalText(r.temperature), r.verdict };
        for (const auto &counter : r.counters)
            fields.append(optionalText(counter));
        // Cells are treated before the join, so the separators themselves stay untouched.
        for (QString &field : fields)
            field = options.format == History::Format::Csv ? spreadsheetCell(field) : terminalText(field);
        out << fields.join(separator) << '\n';
    }
    return 0;
}

int runAlerts(const Alerts &options, QTextStream &out, QTextStream &err)
{
    QList<history::StoredAlert> alerts;
    try {
        std::optional<history::HistoryStore> store = openStore();
        if (store)
            alerts = store->alerts();
    } catch (const std::exception &error) {
        err << "zovrek: " << error.what() << '\n';
        return 1;
    }
    if (options.json) {
        Json array = Json::array();
        for (const history::StoredAlert &a : alerts) {
            // nlohmann turns a list of pairs that each start with a string into an object, so this
            // adds one object per alert.
            array.push_back({ { "time", timeText(a.time).toStdString() }, { "serial", a.serial.toStdString() },
                { "model", a.model.toStdString() }, { "kind", a.alert.kind.toStdString() },
                { "before", a.alert.before.toStdString() }, { "after", a.alert.after.toStdString() },
                { "text", a.alert.text.toStdString() }, { "muted", a.muted } });
        }
        out << QString::fromStdString(array.dump(2, ' ', false, Json::error_handler_t::replace)) << '\n';
        return 0;
    }
    if (alerts.isEmpty())
        out << "No alerts.\n";
    for (const history::StoredAlert &a : alerts)
        out << timeText(a.time) << "  " << terminalText(a.alert.text)
            << (a.muted ? QStringLiteral("  (muted)") : QString()) << '\n';
    return 0;
}

std::optional<QString> parseRecordHistoryArguments(const QStringList &arguments, RecordHistory &record)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--database") && i + 1 < arguments.size() && record.database.isEmpty()
            && !arguments.at(i + 1).isEmpty()) {
            record.database = arguments.at(++i);
        } else if (arguments.at(i) == QLatin1String(history::kLeaveUnshownOption) && !record.leaveUnshown) {
            record.leaveUnshown = true;
        } else if (arguments.at(i) == QLatin1String(history::kShownOption) && i + 1 < arguments.size()
            && record.shown.isEmpty()) {
            // An empty part is not a number, so "3,,5" is refused while "3,5" gives 3 and 5.
            for (const QString &id : arguments.at(++i).split(u',')) {
                bool ok = false;
                const qint64 number = id.toLongLong(&ok);
                if (!ok || number <= 0)
                    return QStringLiteral("%1: %2 takes alert numbers, not '%3'")
                        .arg(QLatin1String(history::kRecordCommand), QLatin1String(history::kShownOption), id);
                record.shown.append(number);
            }
        } else {
            return QStringLiteral("%1: unexpected argument '%2'")
                .arg(QLatin1String(history::kRecordCommand), arguments.at(i));
        }
    }
    return std::nullopt;
}

// The order matters: parse the input, mark what was shown, record, queue, then list what is still
// unnotified. Bad input therefore ends the run before the database is opened.
int runRecordHistory(const RecordHistory &record, QIODevice &in, QTextStream &out, QTextStream &err)
{
    // Standard output carries the alerts only; the window keeps the error log.
    records::Logger::relayToParent();
    // simplified() folds line breaks into spaces, so each failure is a single line after the
    // prefix.
    auto failed = [&err](const QString &cause, int exitCode = 1) {
        err << history::kRecordFailurePrefix << cause.simplified() << '\n';
        err.flush();
        return exitCode;
    };
    QList<history::Reading> readings;
    try {
        readings = history::readingsFromJson(in.readAll());
    } catch (const history::ReadingJsonError &error) {
        return failed(QStringLiteral("the readings cannot be read: ") + QString::fromUtf8(error.what()));
    }
    QStringList texts;
    try {
        QString path = record.database;
        // The data folder is made only for the default path; a database named by the caller needs
        // its folder to exist.
        if (path.isEmpty()) {
            records::makeDataFolder();
            path = history::HistoryStore::defaultPath();
        }
        history::HistoryStore store(path);
        // Marked before the unnotified alerts are listed below, so the ones the caller has already
        // shown are not handed out again.
        if (!record.shown.isEmpty())
            store.markNotified(record.shown);
        QList<qint64> raised;
        if (!readings.isEmpty()) {
            for (const history::StoredAlert &alert : store.record(
                     readings, history::TemperatureLimits::fromEnvironment(QProcessEnvironment::systemEnvironment())))
                raised.append(alert.id);
        }
        // Only alerts raised by this run are queued. The list below can also hold alerts of
        // earlier runs, which would otherwise be queued again each time.
        queueNotifications(path, raised);
        QList<qint64> ids;
        for (const history::StoredAlert &alert : store.unnotifiedAlerts()) {
            ids.append(alert.id);
            texts.append(record.leaveUnshown ? history::unshownAlertLine(
                             { alert.id, alert.alert.kind, alert.driveKey, alert.model, alert.alert.text })
                                             : alert.alert.text);
        }
        // With leaveUnshown the alerts stay unmarked, and a later run confirms them by number
        // through kShownOption.
        if (!ids.isEmpty() && !record.leaveUnshown)
            store.markNotified(ids);
    } catch (const history::HistoryError &error) {
        // A passing error gets its own exit code, so the caller can tell it from a failure that
        // ends with 1.
        return failed(QString::fromUtf8(error.what()), error.isPassing() ? history::kRecordLaterExitCode : 1);
    } catch (const std::exception &error) {
        return failed(QString::fromUtf8(error.what()));
    }
    // One alert a line, whatever its text holds.
    for (const QString &text : texts)
        out << QString(text).replace(u'\r', u' ').replace(u'\n', u' ') << '\n';
    out.flush();
    return 0;
}

namespace {
// The sink only ever sets this, so one failed pass still counts after later ones succeed.
bool g_collectHistoryFailed = false;
}

bool collectHistoryFailed()
{
    return g_collectHistoryFailed;
}

// Stores nothing itself: it installs a sink that works when a pass arrives. The sink holds both
// streams by reference, so they must outlive its last call.
void recordCollectPasses(QTextStream &out, QTextStream &err)
{
    g_collectHistoryFailed = false;
    // Standard exceptions end inside the sink as an error line and the flag, so a history failure
    // does not interrupt the pass that delivered the drives.
    history::setPassSink([&out, &err](const QList<DriveData> &drives) {
        try {
            records::makeDataFolder();
            history::HistoryStore store(history::HistoryStore::defaultPath());
            const QList<history::Reading> readings
                = history::readingsOfPass(drives, QDateTime::currentMSecsSinceEpoch());
            QList<history::StoredAlert> raised = store.record(
                readings, history::TemperatureLimits::fromEnvironment(QProcessEnvironment::systemEnvironment()));
            // The hourly run also keeps the self-tests that ended since, watched or not.
            raised += keepUnwatchedSelfTests(store, readings, err);
            // By now `raised` also holds the alerts of the self-tests, so both kinds are printed
            // and queued alike.
            QList<qint64> ids;
            for (const history::StoredAlert &alert : raised) {
                out << terminalText(alert.alert.text) << '\n';
                ids.append(alert.id);
            }
            out.flush();
            queueNotifications(store.path(), ids);
        } catch (const std::exception &error) {
            g_collectHistoryFailed = true;
            err << "zovrek: collect: the history was not stored: " << QString::fromUtf8(error.what()).simplified()
                << '\n';
        }
    });
}

} // namespace cli
