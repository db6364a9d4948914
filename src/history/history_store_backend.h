#pragma once

#include "alert_rules.h"
#include "history_reading.h"
#include "self_test_record.h"

#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>
#include <utility>

namespace history {

class HistoryError : public std::runtime_error {
public:
    // What went wrong, as far as the caller acts on it: only damage moves a database aside;
    // a lock or a full disk fails this run and keeps the file; a newer version is left alone.
    enum class Kind { Other, Busy, Full, NewerVersion, Damaged };

    explicit HistoryError(const std::string &what, Kind kind = Kind::Other)
        : std::runtime_error(what)
        , m_kind(kind)
    {
    }
    Kind kind() const { return m_kind; }
    // A lock or a full disk: the same write may well succeed in a later run.
    bool isPassing() const { return m_kind == Kind::Busy || m_kind == Kind::Full; }

private:
    Kind m_kind;
};

// An alert as stored.
struct StoredAlert {
    qint64 id = 0;
    qint64 time = 0;
    QString driveKey;
    QString serial;
    QString model;
    Alert alert;
    bool notified = false;
    bool muted = false; // a mute of its drive and attribute holds its value
};

struct StoredMute {
    QString driveKey;
    QString model;
    QString serial;
    Mute mute;
};

// One point of the graph: a time bucket's first time, lowest health and highest temperature.
struct GraphPoint {
    qint64 time = 0;
    std::optional<double> health;
    std::optional<int> temperature;
};

// What recording a finished self-test did: `added` false when the history had it already.
struct SelfTestRecorded {
    bool added = false;
    std::optional<StoredAlert> alert; // a new failed test's alert
};

// What a store does, behind HistoryStore: the SQL of it lives in the history module, loaded on
// first use. Each method is HistoryStore's of the same name.
class HistoryStoreBackend {
public:
    virtual ~HistoryStoreBackend() = default;

    virtual int schemaVersion() = 0;
    virtual QList<StoredAlert> record(const QList<Reading> &readings, const TemperatureLimits &limits) = 0;
    virtual QList<Reading> readings(const QString &serial, std::optional<qint64> since) = 0;
    virtual std::optional<Reading> latestReading(const QString &driveKey) = 0;
    virtual QList<StoredAlert> alerts(const QString &driveKey) = 0;
    virtual QList<StoredAlert> unnotifiedAlerts() = 0;
    virtual void markNotified(const QList<qint64> &alertIds) = 0;
    virtual void mute(const QString &driveKey, const Mute &mute) = 0;
    virtual void unmute(const QString &driveKey, const QString &attribute) = 0;
    virtual QList<StoredMute> mutes(const QString &driveKey) = 0;
    virtual QList<GraphPoint> graph(const QString &driveKey, qint64 from, qint64 to, int buckets) = 0;
    virtual std::optional<std::pair<qint64, qint64>> timeSpan(const QString &driveKey) = 0;
    virtual SelfTestRecorded recordSelfTest(const SelfTestRecord &test) = 0;
    virtual QList<SelfTestRecord> selfTests(const QString &driveKey) = 0;
};

// The module's entry: a new store on `path`, or HistoryError as HistoryStore's constructor throws it.
using OpenHistoryStoreBackend = HistoryStoreBackend *(*)(const QString *path, int busyTimeoutMs);

} // namespace history
