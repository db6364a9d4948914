/*
 * Forwards store calls to a backend object that a separately loaded module creates. Constructing a
 * store fetches the module's entry point, then calls it with the path and time-out. From then on
 * each database operation goes straight to that backend, and its result or exception passes
 * through unchanged.
 */
#include "history_store.h"

#include "platform/platform.h"
#include "platform/program_module.h"

namespace history {
namespace {

// The module's entry, loaded by the first store of the process and kept; a failed load is
// tried again by the next store.
OpenHistoryStoreBackend openBackend()
{
    // An initialiser that throws leaves the static unset, which is what allows the retry; threads
    // arriving meanwhile wait for it.
    static const OpenHistoryStoreBackend entry = [] {
        try {
            // The cast is unchecked, so the module's function must keep exactly this signature.
            return reinterpret_cast<OpenHistoryStoreBackend>(
                platform::programModuleEntry(QStringLiteral("zovrek_history_store_module"), "zovrekOpenHistoryStore"));
        } catch (const std::exception &error) {
            // Gets the default kind Other, so isPassing() is false for a load failure.
            throw HistoryError(
                std::string("History.db cannot be opened: the history module could not be loaded: ") + error.what());
        }
    }();
    return entry;
}

} // namespace

// The backend receives the address of m_path, which must therefore be declared before m_backend;
// `path` has already been moved from.
HistoryStore::HistoryStore(QString path, int busyTimeoutMs)
    : m_path(std::move(path))
    , m_backend(openBackend()(&m_path, busyTimeoutMs))
{
}

// Members go in reverse order, so m_path outlives the backend.
HistoryStore::~HistoryStore() = default;

QString HistoryStore::defaultPath()
{
    return platform::dataFolder() + QStringLiteral("/History.db");
}

QList<StoredAlert> HistoryStore::record(const QList<Reading> &readings, const TemperatureLimits &limits)
{
    return m_backend->record(readings, limits);
}

QList<Reading> HistoryStore::readings(const QString &serial, std::optional<qint64> since)
{
    return m_backend->readings(serial, since);
}

std::optional<Reading> HistoryStore::latestReading(const QString &driveKey)
{
    return m_backend->latestReading(driveKey);
}

QList<StoredAlert> HistoryStore::alerts(const QString &driveKey)
{
    return m_backend->alerts(driveKey);
}

QList<StoredAlert> HistoryStore::unnotifiedAlerts()
{
    return m_backend->unnotifiedAlerts();
}

void HistoryStore::markNotified(const QList<qint64> &alertIds)
{
    m_backend->markNotified(alertIds);
}

void HistoryStore::mute(const QString &driveKey, const Mute &mute)
{
    m_backend->mute(driveKey, mute);
}

void HistoryStore::unmute(const QString &driveKey, const QString &attribute)
{
    m_backend->unmute(driveKey, attribute);
}

QList<StoredMute> HistoryStore::mutes(const QString &driveKey)
{
    return m_backend->mutes(driveKey);
}

// The default of 400 buckets comes from this class; the backend's method has none.
QList<GraphPoint> HistoryStore::graph(const QString &driveKey, qint64 from, qint64 to, int buckets)
{
    return m_backend->graph(driveKey, from, to, buckets);
}

std::optional<std::pair<qint64, qint64>> HistoryStore::timeSpan(const QString &driveKey)
{
    return m_backend->timeSpan(driveKey);
}

SelfTestRecorded HistoryStore::recordSelfTest(const SelfTestRecord &test)
{
    return m_backend->recordSelfTest(test);
}

QList<SelfTestRecord> HistoryStore::selfTests(const QString &driveKey)
{
    return m_backend->selfTests(driveKey);
}

} // namespace history
