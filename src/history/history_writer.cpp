#include "history_writer.h"

#include "history_pass.h"
#include "records/logger.h"

#include <QDateTime>
#include <QProcessEnvironment>

namespace history {

HistoryWriter::HistoryWriter(QString path, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
{
    // One thread: passes are written in the order they were taken.
    m_pool.setMaxThreadCount(1);
}

HistoryWriter::~HistoryWriter()
{
    m_pool.waitForDone();
}

void HistoryWriter::take(const QList<DriveData> &drives)
{
    // Evaluated here, where the drives were read: microseconds, and the records stay on this thread.
    QList<Reading> readings = readingsOfPass(drives, QDateTime::currentMSecsSinceEpoch());
    if (!m_started) {
        m_waiting.append(std::move(readings));
        return;
    }
    write(std::move(readings));
}

void HistoryWriter::start()
{
    if (m_started)
        return;
    m_started = true;
    const QList<QList<Reading>> waiting = std::exchange(m_waiting, {});
    for (const QList<Reading> &readings : waiting)
        write(readings);
    if (waiting.isEmpty())
        write({});
}

void HistoryWriter::write(QList<Reading> readings)
{
    const QString path = m_path;
    const TemperatureLimits limits = TemperatureLimits::fromEnvironment(QProcessEnvironment::systemEnvironment());
    m_pool.start([this, path, readings = std::move(readings), limits] {
        QStringList texts;
        try {
            // Opened for the pass and closed after it: the file is free between ticks.
            HistoryStore store(path);
            if (!readings.isEmpty())
                store.record(readings, limits);
            QList<qint64> ids;
            for (const StoredAlert &alert : store.unnotifiedAlerts()) {
                ids.append(alert.id);
                texts.append(alert.alert.text);
            }
            if (!ids.isEmpty())
                store.markNotified(ids);
        } catch (const std::exception &error) {
            records::Logger::log(QStringLiteral("History.db: ") + QString::fromUtf8(error.what()));
            return;
        }
        if (texts.isEmpty())
            return;
        // The pool is drained before this object goes, so `this` outlives the call.
        QMetaObject::invokeMethod(
            this,
            [this, texts] {
                if (m_notify)
                    m_notify(texts);
            },
            Qt::QueuedConnection);
    });
}

void HistoryWriter::withStore(std::function<void(HistoryStore &)> job, std::function<void()> done)
{
    const QString path = m_path;
    m_pool.start([this, path, job = std::move(job), done = std::move(done)] {
        try {
            HistoryStore store(path);
            job(store);
        } catch (const std::exception &error) {
            records::Logger::log(QStringLiteral("History.db: ") + QString::fromUtf8(error.what()));
        }
        if (done)
            QMetaObject::invokeMethod(this, done, Qt::QueuedConnection);
    });
}

void HistoryWriter::waitForDone()
{
    m_pool.waitForDone();
}

} // namespace history
