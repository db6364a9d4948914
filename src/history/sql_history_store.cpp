/*
 * Keeps the drives' readings, alerts and mutes in one SQLite file and raises the alerts while it
 * stores the readings. The constructor opens the file, checks it and runs the pending migrations;
 * a damaged file is renamed and a new one begun. New readings come in through record: under one
 * write lock it compares each with the drive's previous one, stores it with its alerts, lifts
 * outdated mutes and thins old rows. The remaining methods read or edit the same tables over the
 * one named connection. The kind carried by a HistoryError decides whether opening is tried again,
 * the file is begun anew or the caller gets the failure.
 */
#include "sql_history_store.h"

#include "history_store.h"
#include "records/event_log.h"
#include "records/logger.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>
#include <algorithm>

namespace history {
namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

// SQLite's primary result code of a failure (Qt SQL passes the extended one on).
int primaryCode(const QSqlError &error)
{
    bool ok = false;
    // The low byte of an extended code is its primary code: 261 (busy during recovery) & 0xff = 5.
    // An error without a number, such as one raised by Qt itself, gives -1 and so ends as Other.
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xff : -1;
}

// SQLite's codes: 5 busy, 6 locked, 13 full, 11 damaged, 26 not a database.
HistoryError::Kind kindOf(const QSqlError &error)
{
    // The grouping steers the recovery: Busy makes openAndMigrate try again, and Damaged makes
    // open and record move the file aside. A code wrongly put under Damaged would cost the user
    // the visible history.
    switch (primaryCode(error)) {
    case 5:
    case 6:
        return HistoryError::Kind::Busy;
    case 13:
        return HistoryError::Kind::Full;
    case 11:
    case 26:
        return HistoryError::Kind::Damaged;
    default:
        return HistoryError::Kind::Other;
    }
}

// Callers pass lastError() of the statement that failed before they run another on the same query,
// which would replace it.
[[noreturn]] void fail(const QString &what, const QSqlError &error)
{
    throw HistoryError((what + QStringLiteral(": ") + error.text()).toStdString(), kindOf(error));
}

// The numbered migrations: entry N brings a database from version N to N + 1. They run in
// one write transaction that also reads the version, whatever their number.
const QList<QStringList> &migrations()
{
    // migrate indexes this list by the version it finds, so entries are added at the end and there
    // must be one for each version below kSchemaVersion. A change to an entry already run does not
    // reach the databases past it; they need a new entry.
    static const QList<QStringList> steps {
        {
            QStringLiteral("CREATE TABLE drives (id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, "
                           "serial TEXT NOT NULL, model TEXT NOT NULL, size TEXT NOT NULL, disk TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE readings (id INTEGER PRIMARY KEY, drive_id INTEGER NOT NULL REFERENCES "
                           "drives(id), time INTEGER NOT NULL, health REAL, type TEXT NOT NULL, temperature INTEGER, "
                           "verdict TEXT NOT NULL, critical TEXT NOT NULL, reallocated INTEGER, pending INTEGER, "
                           "uncorrectable INTEGER, reallocation_events INTEGER, media_errors INTEGER, "
                           "percentage_used INTEGER, life_left INTEGER, power_on_hours INTEGER, "
                           "unsafe_shutdowns INTEGER)"),
            QStringLiteral("CREATE INDEX readings_by_drive ON readings (drive_id, id)"),
            QStringLiteral("CREATE TABLE alerts (id INTEGER PRIMARY KEY, drive_id INTEGER NOT NULL REFERENCES "
                           "drives(id), time INTEGER NOT NULL, kind TEXT NOT NULL, attribute TEXT NOT NULL, "
                           "before TEXT NOT NULL, after TEXT NOT NULL, text TEXT NOT NULL, "
                           "mute_value TEXT NOT NULL, notified INTEGER NOT NULL DEFAULT 0)"),
        },
        {
            QStringLiteral("CREATE TABLE mutes (drive_id INTEGER NOT NULL REFERENCES drives(id), "
                           "attribute TEXT NOT NULL, value TEXT NOT NULL, time INTEGER NOT NULL, "
                           "PRIMARY KEY (drive_id, attribute))"),
            QStringLiteral("CREATE INDEX readings_by_time ON readings (drive_id, time)"),
            QStringLiteral("CREATE TABLE meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL)"),
        },
        {
            // Alert messages waiting for an e-mail or webhook target (notify/notify_queue.h).
            QStringLiteral("CREATE TABLE notify_queue (id INTEGER PRIMARY KEY, alert_id INTEGER NOT NULL, "
                           "target TEXT NOT NULL, message TEXT NOT NULL, time INTEGER NOT NULL, "
                           "tries INTEGER NOT NULL DEFAULT 0, last_error TEXT NOT NULL DEFAULT '', "
                           "claimed_until INTEGER NOT NULL DEFAULT 0, UNIQUE (alert_id, target))"),
        },
        {
            // A file set back to an older version by hand may still hold the table.
            QStringLiteral(
                "CREATE TABLE IF NOT EXISTS self_tests (id INTEGER PRIMARY KEY, drive_id INTEGER NOT NULL REFERENCES "
                "drives(id), time INTEGER NOT NULL, kind TEXT NOT NULL, result TEXT NOT NULL, "
                "code INTEGER NOT NULL, result_text TEXT NOT NULL, lba INTEGER, power_on_hours INTEGER, "
                "entry_key TEXT NOT NULL, UNIQUE (drive_id, entry_key))"),
        },
    };
    return steps;
}

// The counter columns in Counter order.
constexpr const char *kCounterColumns[kCounterCount] = { "reallocated", "pending", "uncorrectable",
    "reallocation_events", "media_errors", "percentage_used", "life_left", "power_on_hours", "unsafe_shutdowns" };

QVariant optionalValue(const auto &value)
{
    // An invalid QVariant is bound as NULL, which keeps "not reported" apart from a reported 0.
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Qt SQL binds a null QString as NULL; the text columns hold "" instead.
QString nonNull(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

QString readingColumns()
{
    // readingOfRow reads these columns by position: 0 to 9 are the fixed ones, the counters follow
    // from 10. A column added here shifts the numbers there. The query must name its tables r
    // (readings) and d (drives).
    QString columns = QStringLiteral("r.time, r.health, r.type, r.temperature, r.verdict, r.critical, "
                                     "d.serial, d.model, d.size, d.disk");
    for (const char *column : kCounterColumns)
        columns += QStringLiteral(", r.") + QLatin1String(column);
    return columns;
}

Reading readingOfRow(const QSqlQuery &query)
{
    Reading reading;
    reading.time = query.value(0).toLongLong();
    // value() would turn a NULL into 0, so the nullable columns are asked for NULL first and their
    // optionals stay unset.
    if (!query.isNull(1))
        reading.health = query.value(1).toDouble();
    reading.type = query.value(2).toString();
    if (!query.isNull(3))
        reading.temperature = query.value(3).toInt();
    reading.verdict = query.value(4).toString();
    // The inverse of the join in record. Skipping empty parts makes an empty column an empty list
    // instead of a list with one empty issue.
    reading.criticalIssues = query.value(5).toString().split(u'\n', Qt::SkipEmptyParts);
    reading.drive = { query.value(6).toString(), query.value(7).toString(), query.value(8).toString(),
        query.value(9).toString() };
    for (int i = 0; i < kCounterCount; ++i) {
        if (!query.isNull(10 + i))
            reading.counters.at(static_cast<size_t>(i)) = query.value(10 + i).toLongLong();
    }
    return reading;
}

// `select` over every drive, or over the one of `driveKey` when one is given, in `order`.
QSqlQuery prepareForDrive(const QSqlDatabase &database, QString select, const QString &driveKey, const char *order)
{
    // The WHERE is appended here, so `select` must come without one and must name the drives table
    // d. `order` goes into the SQL text as it is and is meant for literals only. The query is
    // returned prepared but not yet run.
    if (!driveKey.isEmpty())
        select += QStringLiteral(" WHERE d.key = :key");
    select += QLatin1String(" ORDER BY ") + QLatin1String(order);
    QSqlQuery query(database);
    query.prepare(select);
    if (!driveKey.isEmpty())
        query.bindValue(QStringLiteral(":key"), driveKey);
    return query;
}

} // namespace

// Qt allows a connection to be used only in the thread that made it, so a store belongs to the
// thread that constructs it. The thread and object addresses in the name keep two living stores
// from sharing one connection. The constructor throws HistoryError when the file cannot be opened.
SqlHistoryStore::SqlHistoryStore(QString path, int busyTimeoutMs)
    : m_path(std::move(path))
    , m_connection(QStringLiteral("zovrek-history-%1-%2")
                       .arg(reinterpret_cast<quintptr>(QThread::currentThread()), 0, 16)
                       .arg(reinterpret_cast<quintptr>(this), 0, 16))
    , m_busyTimeoutMs(busyTimeoutMs)
{
    open();
}

SqlHistoryStore::~SqlHistoryStore()
{
    // The statements go before their connection does.
    m_statements.clear();
    m_unprepared.clear();
    {
        // The inner block ends this handle before removeDatabase, which must not run while a
        // QSqlDatabase of the connection is still alive.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase SqlHistoryStore::database() const
{
    // `false` keeps Qt from opening a closed connection by itself; opening is left to migrate,
    // which sets the path and the time-out first.
    return QSqlDatabase::database(m_connection, false);
}

QSqlQuery &SqlHistoryStore::statement(const QString &sql)
{
    // The SQL text itself is the key, so two calls share a statement only when their texts are
    // equal to the letter. The query sits behind a pointer, so a returned reference stays good
    // while the cache grows. It ends with closeConnection.
    const auto found = m_statements.find(sql);
    if (found != m_statements.end())
        return *found->second;
    auto query = std::make_unique<QSqlQuery>(database());
    if (!query->prepare(sql)) {
        // Kept out of the cache: its exec reports the failure, and the next pass tries anew.
        m_unprepared.push_back(std::move(query));
        return *m_unprepared.back();
    }
    return *m_statements.emplace(sql, std::move(query)).first->second;
}

void SqlHistoryStore::open()
{
    // Damage alone leads to a new file. A busy, full or newer-version database is passed on to the
    // caller and stays where it is.
    try {
        openAndMigrate();
        return;
    } catch (const HistoryError &error) {
        if (error.kind() != HistoryError::Kind::Damaged)
            throw;
        moveAside(QString::fromUtf8(error.what()));
    }
    // Tried once more only: if the new file fails too, the error goes out with its own kind, even
    // when that is Damaged again, so there is no endless chain of files moved aside.
    try {
        openAndMigrate();
    } catch (const HistoryError &error) {
        throw HistoryError(std::string("History.db cannot be begun anew: ") + error.what(), error.kind());
    }
}

void SqlHistoryStore::closeConnection()
{
    // The statements belong to the connection and go first. The connection is closed but stays
    // registered, and migrate opens it again under the same name.
    m_statements.clear();
    m_unprepared.clear();
    QSqlDatabase db = database();
    if (db.isValid())
        db.close();
}

// A link planted at one of the database's names would have SQLite write wherever it points.
// The file is made here when missing, so that it is its owner's alone from the start: SQLite
// gives its -wal and -shm files the mode of the database.
void SqlHistoryStore::checkFiles() const
{
    // The empty suffix stands for the database itself; the others are the side files SQLite makes
    // next to it.
    for (const char *suffix : { "", "-wal", "-shm", "-journal" }) {
        const QString name = m_path + QLatin1String(suffix);
        if (QFileInfo(name).isSymLink())
            throw HistoryError(
                QStringLiteral("History.db cannot be opened: %1 is a symbolic link, which is not followed")
                    .arg(name)
                    .toStdString());
    }
    // NewOnly refuses a file that has appeared since the first exists(). The second exists() then
    // accepts the file another run has just made, so only a file that is still missing is an
    // error. SQLite takes the empty file as a new database of version 0, and all the migrations
    // run on it.
    QFile file(m_path);
    if (!file.exists()
        && !file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && !file.exists())
        throw HistoryError(("History.db cannot be made: " + file.errorString()).toStdString());
}

// Throws HistoryError of the failure's kind; the connection is closed then.
// Some of the opening steps (the switch of a new file to WAL, the recovery of another run's
// WAL) answer "locked" at once without SQLite's busy wait, so a run that meets another one
// opening the same file tries again until the busy time-out has passed.
void SqlHistoryStore::openAndMigrate()
{
    // Outside the loop, so a symbolic link or a file that cannot be made fails at once instead of
    // being tried until the time-out.
    checkFiles();
    QElapsedTimer waited;
    waited.start();
    for (int attempt = 0;; ++attempt) {
        try {
            migrate();
            return;
        } catch (const HistoryError &error) {
            // Closed after every failure, not only the last: the next attempt starts from a fresh
            // connection, and moveAside can rename a file this store no longer holds open.
            closeConnection();
            // The time is looked at only after an attempt, so even a time-out of 0 gets one full
            // try.
            if (error.kind() != HistoryError::Kind::Busy || waited.elapsed() >= m_busyTimeoutMs)
                throw;
        }
        // The pause grows from 5 ms by 5 ms an attempt (5, 10, 15) and stays at 50 ms from the
        // tenth on.
        QThread::msleep(std::min(5 + 5 * attempt, 50));
    }
}

void SqlHistoryStore::migrate()
{
    {
        // Adding a name a second time would replace the connection, so a repeated attempt takes
        // the registered one.
        QSqlDatabase db = QSqlDatabase::contains(m_connection)
            ? QSqlDatabase::database(m_connection, false)
            : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_path);
        // Connect options count only when the connection is opened, so they are set before open().
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeoutMs));
        if (!db.open())
            fail(QStringLiteral("History.db cannot be opened"), db.lastError());
    }
    QSqlDatabase db = database();
    QSqlQuery query(db);
    // Called twice: once before the checks and once under the write lock. It finishes its query so
    // that no read stays open behind it.
    const auto version = [&query]() {
        if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
            fail(QStringLiteral("History.db cannot be read"), query.lastError());
        const int found = query.value(0).toInt();
        query.finish();
        // Neither is damage: a later version's data is kept for that version to read.
        if (found < 0 || found > HistoryStore::kSchemaVersion)
            throw HistoryError(QStringLiteral("History.db has schema version %1, which this version of Zovrek "
                                              "does not know (it reads up to %2); it is left as it is")
                                   .arg(found)
                                   .arg(HistoryStore::kSchemaVersion)
                                   .toStdString(),
                HistoryError::Kind::NewerVersion);
        return found;
    };
    // Read before the integrity check, so a file of a newer version is refused as such and not
    // judged any further. A file that is no database at all already fails here, with code 26.
    const int found = version();
    // quick_check answers with a single row "ok" for a sound file; the 1 stops it at the first
    // problem, which is all the message needs.
    if (!query.exec(QStringLiteral("PRAGMA quick_check(1)")) || !query.next())
        fail(QStringLiteral("History.db cannot be checked"), query.lastError());
    if (query.value(0).toString() != QLatin1String("ok"))
        throw HistoryError(
            ("History.db is damaged: " + query.value(0).toString()).toStdString(), HistoryError::Kind::Damaged);
    query.finish();
    // The WAL mode lets others read while one run writes. It is kept in the file itself, so for
    // later opens this changes nothing.
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
        fail(QStringLiteral("History.db cannot be opened"), query.lastError());
    query.finish();
    // Unlike the journal mode, these two hold for this connection only and are set at every open,
    // before the early return. They also have to precede BEGIN: SQLite ignores a change of
    // foreign_keys inside a transaction. With WAL, NORMAL may lose the last commits in a power cut
    // but does not damage the file.
    query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    query.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    if (found == HistoryStore::kSchemaVersion)
        return;
    // Read again under the write lock: another run may have brought it up meanwhile.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        fail(QStringLiteral("History.db cannot be brought up to date"), query.lastError());
    try {
        // With a schema version of 4, a file found at 2 runs entries 2 and 3 and is marked 3, then
        // 4. If another run has finished the work meanwhile, the loop does nothing and an empty
        // transaction is committed.
        for (int step = version(); step < HistoryStore::kSchemaVersion; ++step) {
            for (const QString &statement : migrations().at(step)) {
                if (!query.exec(statement))
                    fail(QStringLiteral("History.db cannot be brought up to date"), query.lastError());
            }
            // user_version is part of the transaction, so a rollback takes the number back
            // together with the tables, and the next open starts from the same step.
            if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(step + 1)))
                fail(QStringLiteral("History.db cannot be brought up to date"), query.lastError());
        }
        if (!query.exec(QStringLiteral("COMMIT")))
            fail(QStringLiteral("History.db cannot be brought up to date"), query.lastError());
    } catch (const HistoryError &) {
        // Runs after a failed COMMIT too, which can leave the transaction open. The first error is
        // the one passed on.
        query.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void SqlHistoryStore::moveAside(const QString &reason)
{
    // Closed first: an open connection would go on using the renamed file.
    closeConnection();
    // The time to the millisecond keeps the names of several damaged files apart.
    const QString aside = m_path + QStringLiteral(".damaged-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmsszzz"));
    QFile::rename(m_path, aside);
    // The WAL may hold commits not yet in the main file, so it moves along under the matching
    // name. Left behind, it would lie beside the new database, to which it does not belong.
    for (const char *suffix : { "-wal", "-shm" }) {
        const QString side = m_path + QLatin1String(suffix);
        if (QFile::exists(side))
            QFile::rename(side, aside + QLatin1String(suffix));
    }
    // The reason can span several lines; simplified() makes it fit the one-line log entry.
    const QString line = QStringLiteral("History.db could not be read (%1); moved aside as %2 and begun anew")
                             .arg(reason.simplified(), QFileInfo(aside).fileName());
    records::Logger::log(line);
    records::appendEvent(line);
    try {
        // Written out at once, so the notice does not depend on a later save. A failure here must
        // not stop the new database from being opened.
        records::saveLogToFile();
    } catch (const std::exception &) {
        // The line stays in the run's log and goes out with its next write.
    }
}

int SqlHistoryStore::schemaVersion()
{
    QSqlQuery query(database());
    // -1 means the version could not be read; 0 is a real answer, a database without any
    // migration.
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return -1;
    return query.value(0).toInt();
}

qint64 SqlHistoryStore::driveId(const DriveIdentity &drive, bool create)
{
    // A known drive gives its row's id and the row is left as it is: size and disk stay as first
    // stored. finish() resets the cached statement, so its open read does not outlast the call.
    QSqlQuery &lookup = statement(QStringLiteral("SELECT id FROM drives WHERE key = ?"));
    lookup.addBindValue(drive.key());
    if (lookup.exec() && lookup.next()) {
        const qint64 id = lookup.value(0).toLongLong();
        lookup.finish();
        return id;
    }
    lookup.finish();
    if (!create)
        return 0;
    // record calls this under its write lock, so no other run can add the same key between the
    // lookup and the insert; the UNIQUE key would make that insert fail.
    QSqlQuery &query
        = statement(QStringLiteral("INSERT INTO drives (key, serial, model, size, disk) VALUES (?, ?, ?, ?, ?)"));
    query.addBindValue(drive.key());
    query.addBindValue(nonNull(drive.serial));
    query.addBindValue(nonNull(drive.model));
    query.addBindValue(nonNull(drive.size));
    query.addBindValue(nonNull(drive.disk));
    if (!query.exec())
        fail(QStringLiteral("a drive cannot be stored"), query.lastError());
    return query.lastInsertId().toLongLong();
}

QList<Mute> SqlHistoryStore::mutesOf(qint64 driveId)
{
    QList<Mute> found;
    // A failed read gives an empty list, the same as a drive without mutes; it does not throw.
    QSqlQuery &query = statement(QStringLiteral("SELECT attribute, value FROM mutes WHERE drive_id = ?"));
    query.addBindValue(driveId);
    if (query.exec()) {
        while (query.next())
            found.append({ query.value(0).toString(), query.value(1).toString() });
    }
    query.finish();
    return found;
}

QList<StoredAlert> SqlHistoryStore::record(const QList<Reading> &readings, const TemperatureLimits &limits)
{
    // The references handed out by an earlier pass are gone by now, so the statements that failed
    // to prepare can be dropped.
    m_unprepared.clear();
    for (int attempt = 0;; ++attempt) {
        QSqlDatabase db = database();
        // Made anew for each attempt: alerts raised in an attempt that was rolled back have no
        // rows and must not be returned.
        QList<StoredAlert> raised;
        QString failure;
        HistoryError::Kind kind = HistoryError::Kind::Other;
        // The write lock is taken at once: a transaction that read first and then wanted to
        // write could not wait for another writer, and would fail at once with "locked".
        QSqlQuery control(db);
        if (!control.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            failure = control.lastError().text();
            kind = kindOf(control.lastError());
        } else {
            // All the readings, their alerts, the lifted mutes and the thinning form one
            // transaction. Whatever throws inside ends in the catch below, and nothing of the pass
            // is kept.
            try {
                // Prepared once per store: a pass runs the same few statements per drive.
                QSqlQuery &previous = statement(QStringLiteral("SELECT ") + readingColumns()
                    + QStringLiteral(" FROM readings r JOIN drives d ON d.id = r.drive_id WHERE r.drive_id = ? "
                                     "ORDER BY r.id DESC LIMIT 1"));
                QString insertText = QStringLiteral("INSERT INTO readings (drive_id, time, health, type, temperature, "
                                                    "verdict, critical");
                for (const char *column : kCounterColumns)
                    insertText += QStringLiteral(", ") + QLatin1String(column);
                // Seven fixed values and one per counter. The order here, in the column list above
                // and in the binds below must agree, since the values are bound by position.
                insertText += QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?")
                    + QStringLiteral(", ?").repeated(kCounterCount) + u')';
                QSqlQuery &insert = statement(insertText);
                QSqlQuery &insertAlert
                    = statement(QStringLiteral("INSERT INTO alerts (drive_id, time, kind, attribute, before, after, "
                                               "text, mute_value) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
                QSqlQuery &lift = statement(QStringLiteral("DELETE FROM mutes WHERE drive_id = ? AND attribute = ?"));
                auto check = [&](QSqlQuery &query) {
                    if (!query.exec())
                        fail(QStringLiteral("History.db cannot be written"), query.lastError());
                };

                // A drive that occurs twice in the list is handled in order: its second reading is
                // compared with the first, which is already inserted.
                for (const Reading &reading : readings) {
                    const qint64 id = driveId(reading.drive, true);
                    // The previous reading has to be fetched before the insert; afterwards this
                    // query would find the new reading and compare it with itself.
                    previous.addBindValue(id);
                    check(previous);
                    std::optional<Reading> before;
                    if (previous.next())
                        before = readingOfRow(previous);
                    previous.finish();
                    // A drive's first reading has nothing to be compared with and no mutes to look
                    // up; raiseAlerts gets a null pointer for it.
                    const QList<Mute> mutes = before ? mutesOf(id) : QList<Mute>();
                    const QList<Alert> alerts = raiseAlerts(before ? &*before : nullptr, reading, limits, mutes);

                    insert.addBindValue(id);
                    insert.addBindValue(reading.time);
                    insert.addBindValue(optionalValue(reading.health));
                    insert.addBindValue(nonNull(reading.type));
                    insert.addBindValue(optionalValue(reading.temperature));
                    insert.addBindValue(nonNull(reading.verdict));
                    // The newline separates the issues, and readingOfRow splits at it again.
                    insert.addBindValue(nonNull(reading.criticalIssues.join(u'\n')));
                    for (const auto &counter : reading.counters)
                        insert.addBindValue(optionalValue(counter));
                    check(insert);

                    for (const Alert &alert : alerts) {
                        insertAlert.addBindValue(id);
                        insertAlert.addBindValue(reading.time);
                        insertAlert.addBindValue(nonNull(alert.kind));
                        insertAlert.addBindValue(nonNull(alert.attribute));
                        insertAlert.addBindValue(nonNull(alert.before));
                        insertAlert.addBindValue(nonNull(alert.after));
                        insertAlert.addBindValue(nonNull(alert.text));
                        insertAlert.addBindValue(nonNull(alert.muteValue));
                        check(insertAlert);
                        // The value moved on from the muted one: the mute has done its work.
                        lift.addBindValue(id);
                        lift.addBindValue(alert.attribute);
                        check(lift);
                        // lastInsertId is still that of the alert, since the delete in between
                        // inserts nothing. Both flags are false: the alert is new, and the mute
                        // for its attribute has just been lifted.
                        raised.append({ insertAlert.lastInsertId().toLongLong(), reading.time, reading.drive.key(),
                            reading.drive.serial, reading.drive.model, alert, false, false });
                    }
                }
                // Part of the same transaction, so a failed thinning also undoes the readings. An
                // empty pass has no reading to take the time from and uses the clock.
                thin(readings.isEmpty() ? QDateTime::currentMSecsSinceEpoch() : readings.constLast().time);
                // The alerts are handed out only once the commit has succeeded, so the ids a
                // caller gets are those of stored rows.
                if (control.exec(QStringLiteral("COMMIT")))
                    return raised;
                failure = control.lastError().text();
                kind = kindOf(control.lastError());
            } catch (const HistoryError &error) {
                failure = QString::fromUtf8(error.what());
                kind = error.kind();
            }
            control.exec(QStringLiteral("ROLLBACK"));
        }
        // A damaged file gets one second chance on a new database. There the drives have no
        // previous reading, so the repeated pass compares with nothing. Busy, full and other
        // failures go straight to the caller.
        if (kind != HistoryError::Kind::Damaged || attempt > 0)
            throw HistoryError("the reading was not stored: " + failure.toStdString(), kind);
        moveAside(failure);
        open();
    }
}

// Keeps every reading of the last whole days and one per drive and day before them (the
// day's last). Once a day is enough: the boundary moves by days.
void SqlHistoryStore::thin(qint64 now)
{
    const qint64 cutoff = now - HistoryStore::kWholeDays * kDayMs;
    // Whole days since the epoch, in UTC: a time of 90,000,000 ms lies in day 1, as 90,000,000 /
    // 86,400,000 = 1.
    const qint64 day = now / kDayMs;
    QSqlQuery &thinned = statement(QStringLiteral("SELECT value FROM meta WHERE key = 'thinned_day'"));
    // A missing or unreadable mark counts as not done. Any other day, even an earlier one after
    // the clock was set back, thins again.
    const bool done = thinned.exec() && thinned.next() && thinned.value(0).toLongLong() == day;
    thinned.finish();
    if (done)
        return;
    QSqlQuery query(database());
    // Of a drive's rows 4, 7 and 9 from one old day only 9 stays, the highest id and so the last
    // stored. The cutoff can fall inside a day: then only the part before it is thinned, and a
    // later run reduces the rest of that day.
    query.prepare(QStringLiteral("DELETE FROM readings WHERE time < :cutoff AND id NOT IN (SELECT MAX(id) FROM "
                                 "readings WHERE time < :cutoff GROUP BY drive_id, time / :day)"));
    query.bindValue(QStringLiteral(":cutoff"), cutoff);
    query.bindValue(QStringLiteral(":day"), kDayMs);
    if (!query.exec())
        fail(QStringLiteral("old readings cannot be thinned"), query.lastError());
    // The mark is written after the delete and in record's transaction, so a day counts as done
    // only when its thinning was committed.
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO meta (key, value) VALUES ('thinned_day', ?)"));
    query.addBindValue(day);
    if (!query.exec())
        fail(QStringLiteral("old readings cannot be thinned"), query.lastError());
}

QList<Reading> SqlHistoryStore::readings(const QString &serial, std::optional<qint64> since)
{
    // "1 = 1" lets each optional filter begin with AND, whether or not the other is there. Without
    // a serial the readings of all drives come back, and `since` itself is included.
    QString text = QStringLiteral("SELECT ") + readingColumns()
        + QStringLiteral(" FROM readings r JOIN drives d ON d.id = r.drive_id WHERE 1 = 1");
    if (!serial.isEmpty())
        text += QStringLiteral(" AND d.serial = :serial");
    if (since)
        text += QStringLiteral(" AND r.time >= :since");
    // In the order they were stored, which differs from the order of time when the clock was set
    // back.
    text += QStringLiteral(" ORDER BY r.id");
    QSqlQuery query(database());
    // The rows are walked once from first to last, so Qt need not keep them all in memory beside
    // the list built here.
    query.setForwardOnly(true);
    query.prepare(text);
    if (!serial.isEmpty())
        query.bindValue(QStringLiteral(":serial"), serial);
    if (since)
        query.bindValue(QStringLiteral(":since"), *since);
    if (!query.exec())
        fail(QStringLiteral("the readings cannot be read"), query.lastError());
    QList<Reading> found;
    while (query.next())
        found.append(readingOfRow(query));
    return found;
}

std::optional<Reading> SqlHistoryStore::latestReading(const QString &driveKey)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT ") + readingColumns()
        + QStringLiteral(" FROM readings r JOIN drives d ON d.id = r.drive_id WHERE d.key = ? ORDER BY r.id DESC "
                         "LIMIT 1"));
    query.addBindValue(driveKey);
    // A drive without readings and a failed query both give nullopt; the caller cannot tell them
    // apart.
    if (query.exec() && query.next())
        return readingOfRow(query);
    return std::nullopt;
}

QList<StoredAlert> SqlHistoryStore::alerts(const QString &driveKey)
{
    // Whether an alert is muted is worked out at each read: a mute counts only while its value
    // equals the alert's mute_value, so a mute at "5" leaves an alert with "6" unmuted. An empty
    // key lists the alerts of all drives, newest first.
    QSqlQuery query = prepareForDrive(database(),
        QStringLiteral(
            "SELECT a.id, a.time, d.key, d.serial, d.model, a.kind, a.attribute, a.before, a.after, a.text, "
            "a.mute_value, a.notified, EXISTS (SELECT 1 FROM mutes m WHERE m.drive_id = a.drive_id AND m.attribute = "
            "a.attribute AND m.value = a.mute_value) FROM alerts a JOIN drives d ON d.id = a.drive_id"),
        driveKey, "a.id DESC");
    if (!query.exec())
        fail(QStringLiteral("the alerts cannot be read"), query.lastError());
    QList<StoredAlert> found;
    while (query.next()) {
        StoredAlert stored;
        stored.id = query.value(0).toLongLong();
        stored.time = query.value(1).toLongLong();
        stored.driveKey = query.value(2).toString();
        stored.serial = query.value(3).toString();
        stored.model = query.value(4).toString();
        // Filled by position, so the column order in the SELECT has to follow the fields of Alert.
        stored.alert = { query.value(5).toString(), query.value(6).toString(), query.value(7).toString(),
            query.value(8).toString(), query.value(9).toString(), query.value(10).toString() };
        stored.notified = query.value(11).toBool();
        stored.muted = query.value(12).toBool();
        found.append(stored);
    }
    return found;
}

QList<StoredAlert> SqlHistoryStore::unnotifiedAlerts()
{
    QList<StoredAlert> found;
    const QList<StoredAlert> all = alerts(QString());
    // alerts gives the newest first; walking it backwards hands them out in the order they were
    // raised. Muted alerts are included, with their flag set.
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (!it->notified)
            found.append(*it);
    }
    return found;
}

void SqlHistoryStore::markNotified(const QList<qint64> &alertIds)
{
    QSqlDatabase db = database();
    QSqlQuery control(db);
    // All the ids are marked or none. An id without a row changes nothing and is no error.
    if (!control.exec(QStringLiteral("BEGIN IMMEDIATE")))
        fail(QStringLiteral("the alerts cannot be marked shown"), control.lastError());
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE alerts SET notified = 1 WHERE id = ?"));
    for (const qint64 id : alertIds) {
        query.addBindValue(id);
        if (!query.exec()) {
            const QSqlError error = query.lastError();
            control.exec(QStringLiteral("ROLLBACK"));
            fail(QStringLiteral("the alerts cannot be marked shown"), error);
        }
    }
    if (!control.exec(QStringLiteral("COMMIT"))) {
        // Copied before the rollback, which runs on the same query and would replace the error to
        // be reported.
        const QSqlError error = control.lastError();
        control.exec(QStringLiteral("ROLLBACK"));
        fail(QStringLiteral("the alerts cannot be marked shown"), error);
    }
}

void SqlHistoryStore::mute(const QString &driveKey, const Mute &mute)
{
    QSqlQuery query(database());
    // The drive's id comes from the SELECT, so an unknown key inserts no row and passes silently.
    // A second mute of the same attribute replaces the first, value and time included.
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO mutes (drive_id, attribute, value, time) SELECT id, ?, ?, ? "
                                 "FROM drives WHERE key = ?"));
    query.addBindValue(nonNull(mute.attribute));
    query.addBindValue(nonNull(mute.value));
    query.addBindValue(QDateTime::currentMSecsSinceEpoch());
    query.addBindValue(driveKey);
    if (!query.exec())
        fail(QStringLiteral("the mute cannot be stored"), query.lastError());
}

void SqlHistoryStore::unmute(const QString &driveKey, const QString &attribute)
{
    QSqlQuery query(database());
    // Takes the mute back whatever value it was set at; where there is none, nothing happens.
    query.prepare(
        QStringLiteral("DELETE FROM mutes WHERE attribute = ? AND drive_id = (SELECT id FROM drives WHERE key = ?)"));
    query.addBindValue(attribute);
    query.addBindValue(driveKey);
    if (!query.exec())
        fail(QStringLiteral("the mute cannot be taken back"), query.lastError());
}

QList<StoredMute> SqlHistoryStore::mutes(const QString &driveKey)
{
    // The oldest mute comes first. A failed read gives an empty list here, where alerts would
    // throw.
    QSqlQuery query = prepareForDrive(database(),
        QStringLiteral(
            "SELECT d.key, d.model, d.serial, m.attribute, m.value FROM mutes m JOIN drives d ON d.id = m.drive_id"),
        driveKey, "m.time");
    QList<StoredMute> found;
    if (query.exec()) {
        while (query.next())
            found.append({ query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                { query.value(3).toString(), query.value(4).toString() } });
    }
    return found;
}

QList<GraphPoint> SqlHistoryStore::graph(const QString &driveKey, qint64 from, qint64 to, int buckets)
{
    // The + 1 keeps the last reading inside the last bucket. For 0 to 999 in 10 buckets the width
    // is 999 / 10 + 1 = 100, and 999 / 100 = 9 is the tenth; a width of 99 would open an eleventh.
    // The two max calls rule out a division by zero for no buckets or a reversed range.
    const qint64 width = std::max<qint64>(1, (to - from) / std::max(1, buckets) + 1);
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT MIN(r.time), MIN(r.health), MAX(r.temperature) FROM readings r WHERE r.drive_id = (SELECT id FROM "
        "drives WHERE key = :key) AND r.time >= :from AND r.time <= :to GROUP BY (r.time - :from) / :width "
        "ORDER BY 1"));
    query.bindValue(QStringLiteral(":key"), driveKey);
    query.bindValue(QStringLiteral(":from"), from);
    query.bindValue(QStringLiteral(":to"), to);
    query.bindValue(QStringLiteral(":width"), width);
    QList<GraphPoint> points;
    if (!query.exec())
        fail(QStringLiteral("the graph cannot be read"), query.lastError());
    while (query.next()) {
        GraphPoint point;
        point.time = query.value(0).toLongLong();
        // MIN and MAX skip NULLs and give NULL only when the whole bucket has no value; the field
        // then stays unset instead of becoming 0.
        if (!query.isNull(1))
            point.health = query.value(1).toDouble();
        if (!query.isNull(2))
            point.temperature = query.value(2).toInt();
        points.append(point);
    }
    return points;
}

std::optional<std::pair<qint64, qint64>> SqlHistoryStore::timeSpan(const QString &driveKey)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT MIN(r.time), MAX(r.time) FROM readings r JOIN drives d ON d.id = r.drive_id "
                                 "WHERE d.key = ?"));
    query.addBindValue(driveKey);
    // An aggregate without GROUP BY returns one row even for an unknown drive, with NULLs in it,
    // so next() alone does not show that there are readings.
    if (query.exec() && query.next() && !query.isNull(0))
        return std::make_pair(query.value(0).toLongLong(), query.value(1).toLongLong());
    return std::nullopt;
}

} // namespace history
