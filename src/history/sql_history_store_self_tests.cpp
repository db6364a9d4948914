// The self-test rows of History.db (table self_tests).
#include "sql_history_store.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace history {
namespace {

// An empty optional becomes an invalid QVariant, which Qt SQL binds as NULL. selfTests() turns
// that NULL back into an empty optional through isNull(), so "not reported" stays distinct from 0.
QVariant optionalValue(const auto &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Qt binds a null QString as SQL NULL but an empty one as empty text. The distinction matters
// under INSERT OR IGNORE, where SQLite drops a row that breaks a NOT NULL constraint without
// reporting an error.
QString nonNull(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

// Stands in the alert row both as its kind and as its attribute.
const QString kAlertKind = QStringLiteral("self-test");

} // namespace

// Stores the test and, for a row that is new, its alert in one transaction, so neither is kept
// without the other. Every HistoryError leaves here with the same prefix.
SelfTestRecorded SqlHistoryStore::recordSelfTest(const SelfTestRecord &test)
{
    QSqlDatabase db = database();
    // The write lock is taken at once, as a pass's write takes it: a transaction that read the
    // drive first could not wait for another writer and would fail at once with "locked".
    QSqlQuery control(db);
    if (!control.exec(QStringLiteral("BEGIN IMMEDIATE")))
        throw HistoryError("the self-test was not stored: " + control.lastError().text().toStdString());
    SelfTestRecorded recorded;
    try {
        // Called inside the transaction, so that a drive row created for this test goes away again
        // if a later step fails.
        const qint64 id = driveId(test.drive, true);
        QSqlQuery insert(db);
        // OR IGNORE makes a row that breaks a uniqueness constraint a silent no-op instead of an
        // error: exec() still succeeds, and only the affected row count tells the two apart.
        insert.prepare(
            QStringLiteral("INSERT OR IGNORE INTO self_tests (drive_id, time, kind, result, code, "
                           "result_text, lba, power_on_hours, entry_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        insert.addBindValue(id);
        insert.addBindValue(test.time);
        insert.addBindValue(nonNull(test.kind));
        insert.addBindValue(nonNull(test.result));
        insert.addBindValue(test.code);
        insert.addBindValue(nonNull(test.resultText));
        insert.addBindValue(optionalValue(test.failingLba));
        insert.addBindValue(optionalValue(test.powerOnHours));
        insert.addBindValue(test.entryKey());
        if (!insert.exec())
            throw HistoryError(insert.lastError().text().toStdString());
        recorded.added = insert.numRowsAffected() > 0;
        const QString text = selfTestAlertText(test);
        // Requiring `added` keeps a test that is reported again from raising a second alert.
        if (recorded.added && test.raisesAlert && !text.isEmpty()) {
            Alert alert { kAlertKind, kAlertKind, QString(), test.result, text, test.entryKey() };
            QSqlQuery insertAlert(db);
            insertAlert.prepare(QStringLiteral("INSERT INTO alerts (drive_id, time, kind, attribute, before, after, "
                                               "text, mute_value) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
            for (const QVariant &value : { QVariant(id), QVariant(test.time), QVariant(alert.kind),
                     QVariant(alert.attribute), QVariant(nonNull(alert.before)), QVariant(alert.after),
                     QVariant(alert.text), QVariant(alert.muteValue) })
                insertAlert.addBindValue(value);
            if (!insertAlert.exec())
                throw HistoryError(insertAlert.lastError().text().toStdString());
            recorded.alert = StoredAlert { insertAlert.lastInsertId().toLongLong(), test.time, test.drive.key(),
                test.drive.serial, test.drive.model, alert, false, false };
        }
        // A failed commit throws inside the try block, so it is rolled back like a failed insert
        // and the connection is not left in an open transaction.
        if (!control.exec(QStringLiteral("COMMIT")))
            throw HistoryError(control.lastError().text().toStdString());
    } catch (const HistoryError &error) {
        control.exec(QStringLiteral("ROLLBACK"));
        throw HistoryError(std::string("the self-test was not stored: ") + error.what());
    }
    return recorded;
}

// An empty key returns the tests of all drives. Rows come by descending id, thus last stored
// first, whatever their time column says.
QList<SelfTestRecord> SqlHistoryStore::selfTests(const QString &driveKey)
{
    QString text
        = QStringLiteral("SELECT s.time, s.kind, s.result, s.code, s.result_text, s.lba, s.power_on_hours, "
                         "d.serial, d.model, d.size, d.disk FROM self_tests s JOIN drives d ON d.id = s.drive_id");
    if (!driveKey.isEmpty())
        text += QStringLiteral(" WHERE d.key = ?");
    text += QStringLiteral(" ORDER BY s.id DESC");
    QSqlQuery query(database());
    query.prepare(text);
    // Must follow the same condition as the WHERE clause above, or placeholders and bound values
    // no longer match in number.
    if (!driveKey.isEmpty())
        query.addBindValue(driveKey);
    if (!query.exec())
        throw HistoryError("the self-tests cannot be read: " + query.lastError().text().toStdString());
    QList<SelfTestRecord> tests;
    while (query.next()) {
        SelfTestRecord test;
        test.time = query.value(0).toLongLong();
        test.kind = query.value(1).toString();
        test.result = query.value(2).toString();
        test.code = query.value(3).toInt();
        test.resultText = query.value(4).toString();
        // toLongLong() gives 0 for NULL, which would read as a failure at block 0; the check
        // leaves the optional empty instead.
        if (!query.isNull(5))
            test.failingLba = query.value(5).toLongLong();
        if (!query.isNull(6))
            test.powerOnHours = query.value(6).toInt();
        test.drive = { query.value(7).toString(), query.value(8).toString(), query.value(9).toString(),
            query.value(10).toString() };
        tests.append(test);
    }
    return tests;
}

} // namespace history
