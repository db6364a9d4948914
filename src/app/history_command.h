#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class QIODevice;
class QTextStream;

namespace cli {

struct History {
    enum class Format { Text, Json, Csv };
    QString serial;
    std::optional<QDate> since;
    Format format = Format::Text;
};
struct Alerts {
    bool json = false;
};
// The window's history writer's own command, not for people: one pass onto History.db.
struct RecordHistory {
    QString database; // empty: History.db in the data folder
    // The window's form: the alerts are printed as "ID<tab>KIND<tab>TEXT" and left unshown
    // until a later run names them in `shown`, once their notification was given.
    bool leaveUnshown = false;
    QList<qint64> shown;
};

// The history commands' arguments (after the command word); a message when they are bad.
std::optional<QString> parseHistoryArguments(const QStringList &arguments, History &history);
std::optional<QString> parseAlertsArguments(const QStringList &arguments, Alerts &alerts);
std::optional<QString> parseRecordHistoryArguments(const QStringList &arguments, RecordHistory &record);

// Print the stored readings, or the alerts newest first. 0, or 1 after one line on `err`.
int runHistory(const History &history, QTextStream &out, QTextStream &err);
int runAlerts(const Alerts &alerts, QTextStream &out, QTextStream &err);

// Records the readings `in` holds (their JSON form, history/reading_json.h) with the
// temperature limits of the environment, marks every alert not yet shown as shown and prints
// their texts on `out`, one per line. 0, or 1 after one line on `err` ("zovrek:
// record-history: CAUSE"): bad input, or a database that cannot be written. The process's own
// error-log lines go to standard error too, for the window to keep.
int runRecordHistory(const RecordHistory &record, QIODevice &in, QTextStream &out, QTextStream &err);

// What `collect` adds: each drive pass is recorded in the history at once and the alerts it
// raised are printed on `out`, one per line. A history that cannot be written (a lock held
// past the busy time-out, a full disk) costs one line on `err`, leaves the rest of the collect
// alone and fails it: collectHistoryFailed() is then true.
void recordCollectPasses(QTextStream &out, QTextStream &err);
bool collectHistoryFailed();

} // namespace cli
