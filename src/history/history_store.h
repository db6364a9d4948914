#pragma once

#include "history_store_backend.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace history {

// History.db: every reading of every drive and the alerts they raised, in SQLite through Qt
// SQL. The SQL is in the history module ("libzovrek_history_store_module.so" in the program's
// folder), loaded by the first store and kept. One object per thread (its own named
// connection), used on that thread only.
// - The schema version is PRAGMA user_version; numbered migrations bring an older file up.
// - A file that is not a database or is damaged is moved aside as "History.db.damaged-<time>"
//   with one line in the error log and in events.log, and a new one is begun.
// - A file of a newer (or of no known) version is left as it is: HistoryError NewerVersion.
// - Another process holding the file locked is waited for up to the busy time-out, then
//   HistoryError Busy; a full disk is HistoryError Full. Neither touches the file.
// - Every write takes the write lock at its start (BEGIN IMMEDIATE), and the migrations read
//   and raise the version inside one such transaction, so parallel runs wait for each other.
// - No symbolic link is followed at the database's names; a new file is its owner's alone.
// - Readings are ordered by insertion, never by their time: the clock may be set back.
class HistoryStore {
public:
    static constexpr int kSchemaVersion = 4;
    static constexpr qint64 kWholeDays = 90;

    // Opens (creating when missing) the database at `path`; throws HistoryError when it
    // can be neither opened nor begun anew (an unwritable folder), or when the history
    // module cannot be loaded.
    explicit HistoryStore(QString path, int busyTimeoutMs = 5000);
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    // History.db in the data folder.
    static QString defaultPath();

    QString path() const { return m_path; }
    int schemaVersion() { return m_backend->schemaVersion(); }

    // One pass over the drives: every reading, compared with its drive's previous one, and
    // the alerts raised, in one transaction; readings beyond the whole days are thinned.
    // Returns the alerts raised. Throws HistoryError when the write fails (a full disk, a
    // lock held past the time-out); nothing of the pass is then kept.
    QList<StoredAlert> record(const QList<Reading> &readings, const TemperatureLimits &limits);

    // Readings in insertion order; `serial` empty for every drive, `since` in ms since epoch.
    QList<Reading> readings(const QString &serial = QString(), std::optional<qint64> since = std::nullopt);
    std::optional<Reading> latestReading(const QString &driveKey);
    // Newest first.
    QList<StoredAlert> alerts(const QString &driveKey = QString());
    QList<StoredAlert> unnotifiedAlerts();
    void markNotified(const QList<qint64> &alertIds);

    void mute(const QString &driveKey, const Mute &mute);
    void unmute(const QString &driveKey, const QString &attribute);
    QList<StoredMute> mutes(const QString &driveKey = QString());

    // At most about `buckets` points between `from` and `to` (ms since epoch), grouped in SQL.
    QList<GraphPoint> graph(const QString &driveKey, qint64 from, qint64 to, int buckets = 400);
    // The first and the last time of a drive's readings; nullopt without readings.
    std::optional<std::pair<qint64, qint64>> timeSpan(const QString &driveKey);

    // A finished self-test, kept once however often it is seen; a failed one raises an alert
    // (kind "self-test") when it is new. Throws HistoryError when the write fails.
    SelfTestRecorded recordSelfTest(const SelfTestRecord &test);
    // A drive's recorded self-tests, newest first; every drive's for an empty key.
    QList<SelfTestRecord> selfTests(const QString &driveKey = QString());

private:
    QString m_path;
    std::unique_ptr<HistoryStoreBackend> m_backend;
};

} // namespace history
