#pragma once

#include "history_store_backend.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <memory>
#include <unordered_map>
#include <vector>

namespace history {

// History.db in SQLite through Qt SQL, as HistoryStore describes it; built into the history
// module only, so that a program that never opens the history does not load Qt SQL.
class SqlHistoryStore final : public HistoryStoreBackend {
public:
    SqlHistoryStore(QString path, int busyTimeoutMs);
    ~SqlHistoryStore() override;
    SqlHistoryStore(const SqlHistoryStore &) = delete;
    SqlHistoryStore &operator=(const SqlHistoryStore &) = delete;

    int schemaVersion() override;
    QList<StoredAlert> record(const QList<Reading> &readings, const TemperatureLimits &limits) override;
    QList<Reading> readings(const QString &serial, std::optional<qint64> since) override;
    std::optional<Reading> latestReading(const QString &driveKey) override;
    QList<StoredAlert> alerts(const QString &driveKey) override;
    QList<StoredAlert> unnotifiedAlerts() override;
    void markNotified(const QList<qint64> &alertIds) override;
    void mute(const QString &driveKey, const Mute &mute) override;
    void unmute(const QString &driveKey, const QString &attribute) override;
    QList<StoredMute> mutes(const QString &driveKey) override;
    QList<GraphPoint> graph(const QString &driveKey, qint64 from, qint64 to, int buckets) override;
    std::optional<std::pair<qint64, qint64>> timeSpan(const QString &driveKey) override;
    // In sql_history_store_self_tests.cpp.
    SelfTestRecorded recordSelfTest(const SelfTestRecord &test) override;
    QList<SelfTestRecord> selfTests(const QString &driveKey) override;

private:
    void open();
    void openAndMigrate();
    void migrate();
    void checkFiles() const;
    void closeConnection();
    void moveAside(const QString &reason);
    qint64 driveId(const DriveIdentity &drive, bool create);
    QList<Mute> mutesOf(qint64 driveId);
    void thin(qint64 now);
    QSqlDatabase database() const;
    // The statement of `sql`, prepared on first use and kept while the connection is open.
    QSqlQuery &statement(const QString &sql);

    QString m_path;
    QString m_connection;
    int m_busyTimeoutMs;
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> m_statements;
    std::vector<std::unique_ptr<QSqlQuery>> m_unprepared;
};

} // namespace history
