/*
 * Keeps waiting deliveries as rows of a SQLite table, with the alert's facts stored as JSON, and
 * hands them out under a claim that lapses. `claimed_until` is the state that runs share: a row is
 * free once that time has passed, and 0 frees it at once. A claimed row is then deleted, marked as
 * failed or released. The methods fetch the connection by its name, so they depend on the
 * constructor having opened it. A failed write throws.
 */
#include "notify_queue.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>
#include <stdexcept>

namespace notify {

// The thread's address in the name keeps queues on different threads apart. Two objects alive on
// one thread would share the name, and the second would replace the first one's connection.
NotifyQueue::NotifyQueue(const QString &path, int busyTimeoutMs)
    : m_connection(QStringLiteral("zovrek-notify-%1").arg(reinterpret_cast<quintptr>(QThread::currentThread())))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!db.open())
        throw std::runtime_error("History.db cannot be opened: " + db.lastError().text().toStdString());
    QSqlQuery query(db);
    // SQLite creates a missing file on opening, so a successful open does not show that this is
    // the history; the table's presence does.
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'notify_queue'")) || !query.next()
        || query.value(0).toInt() != 1)
        throw std::runtime_error("History.db has no notification queue");
}

NotifyQueue::~NotifyQueue()
{
    {
        // The handle must be gone before removeDatabase, which otherwise finds the connection
        // still in use; hence the inner block. `false` keeps the lookup from opening a closed
        // database again.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

// Binds `values` to the question marks in order. The result tells whether a row changed, which is
// how add() notices a duplicate and claim() a lost race.
bool NotifyQueue::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw std::runtime_error("the notification queue cannot be written: " + query.lastError().text().toStdString());
    return query.numRowsAffected() > 0;
}

QList<AlertFacts> NotifyQueue::alertFacts(const QList<qint64> &ids, const QString &computer)
{
    QList<AlertFacts> found;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // The subquery takes the reading with the highest id among those no later than the alert, so a
    // reading made afterwards does not alter the health told. Without such a reading the column is
    // NULL.
    query.prepare(QStringLiteral(
        "SELECT a.id, a.time, a.kind, a.text, a.before, a.after, d.model, d.serial, "
        "(SELECT r.health FROM readings r WHERE r.drive_id = a.drive_id AND r.time <= a.time ORDER BY r.id DESC "
        "LIMIT 1) FROM alerts a JOIN drives d ON d.id = a.drive_id WHERE a.id = ?"));
    for (const qint64 id : ids) {
        query.addBindValue(id);
        if (!query.exec())
            throw std::runtime_error("the alerts cannot be read: " + query.lastError().text().toStdString());
        // An id without an alert, or whose drive has no row, is passed over, so the result can be
        // shorter than `ids`.
        if (query.next()) {
            AlertFacts facts { query.value(0).toLongLong(), query.value(1).toLongLong(), computer,
                query.value(6).toString(), query.value(7).toString(), query.value(2).toString(),
                query.value(3).toString(), query.value(4).toString(), query.value(5).toString(), std::nullopt };
            if (!query.value(8).isNull())
                facts.health = query.value(8).toDouble();
            found.append(facts);
        }
        query.finish();
    }
    return found;
}

bool NotifyQueue::add(const QString &target, const AlertFacts &facts, qint64 now)
{
    // A row that the table's uniqueness rule refuses is ignored and counts as no change, hence
    // false. The message is fixed here: what is sent later tells the facts as they were when
    // queued.
    return exec(
        QStringLiteral("INSERT OR IGNORE INTO notify_queue (alert_id, target, message, time) VALUES (?, ?, ?, ?)"),
        { facts.alertId, target, QString::fromUtf8(facts.toJson()), now });
}

QList<NotifyQueue::Entry> NotifyQueue::claim(qint64 now)
{
    QList<Entry> waiting;
    {
        // The block ends the SELECT before the updates below start, so that no open read stands
        // beside the writes.
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        query.prepare(
            QStringLiteral("SELECT id, target, message, tries FROM notify_queue WHERE claimed_until < ? ORDER BY id"));
        query.addBindValue(now);
        if (!query.exec())
            throw std::runtime_error(
                "the notification queue cannot be read: " + query.lastError().text().toStdString());
        while (query.next()) {
            const std::optional<AlertFacts> facts = AlertFacts::fromJson(query.value(2).toString().toUtf8());
            waiting.append({ query.value(0).toLongLong(), query.value(1).toString(), facts.value_or(AlertFacts {}),
                query.value(3).toInt() });
        }
    }
    QList<Entry> claimed;
    // Example: run A claims a row at 1,000,000, which sets claimed_until to 1,600,000. Run B read
    // the row as free too, but its update at 1,000,500 finds 1,600,000 < 1,000,500 false, changes
    // nothing, and B leaves the row out.
    for (const Entry &entry : waiting) {
        // Another run may have claimed it between the read and here: SQLite serialises the writes.
        if (exec(QStringLiteral("UPDATE notify_queue SET claimed_until = ? WHERE id = ? AND claimed_until < ?"),
                { now + kClaimMs, entry.id, now }))
            claimed.append(entry);
    }
    return claimed;
}

void NotifyQueue::delivered(qint64 id)
{
    remove(id);
}

void NotifyQueue::failed(qint64 id, const QString &why)
{
    // Clearing the claim lets the next run take the row without waiting for kClaimMs to pass.
    // `tries` goes up by one per call, however many sends the caller made before it.
    exec(QStringLiteral("UPDATE notify_queue SET tries = tries + 1, last_error = ?, claimed_until = 0 WHERE id = ?"),
        { why, id });
}

void NotifyQueue::release(qint64 id)
{
    // `tries` and `last_error` stay as they were, since nothing was sent.
    exec(QStringLiteral("UPDATE notify_queue SET claimed_until = 0 WHERE id = ?"), { id });
}

void NotifyQueue::remove(qint64 id)
{
    exec(QStringLiteral("DELETE FROM notify_queue WHERE id = ?"), { id });
}

// Rows under a claim count too. Unlike the other reads, a failed query gives 0 here instead of
// throwing.
int NotifyQueue::pending()
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("SELECT count(*) FROM notify_queue")) || !query.next())
        return 0;
    return query.value(0).toInt();
}

} // namespace notify
