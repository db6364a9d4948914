/*
 * Pure helpers around a finished self-test: they build the key that tells one test from another,
 * take a drive key apart, word the alert and the report line, and decide whether a test found late
 * counts as news. They share no state and can be called in any order.
 */
#include "self_test_record.h"

#include <QDateTime>

namespace history {

QString SelfTestRecord::entryKey() const
{
    // The time is left out, so two sightings of one test give one key. An absent number leaves its
    // field empty: hours of 0 give "short|0|0|", unknown hours "short|0||".
    return QStringLiteral("%1|%2|%3|%4")
        .arg(kind)
        .arg(code)
        .arg(powerOnHours ? QString::number(*powerOnHours) : QString())
        .arg(failingLba ? QString::number(*failingLba) : QString());
}

DriveIdentity identityOfKey(const QString &key)
{
    DriveIdentity drive;
    if (key.startsWith(u'|'))
        return drive;
    // Only the first bar splits, so "S1|A|B" gives serial "S1" and model "A|B".
    const qsizetype bar = key.indexOf(u'|');
    drive.serial = bar < 0 ? key : key.left(bar);
    drive.model = bar < 0 ? QString() : key.mid(bar + 1);
    return drive;
}

QString selfTestAlertText(const SelfTestRecord &test)
{
    if (test.result != QLatin1String("failed"))
        return {};
    // smartctl words a failure "Completed: read failure"; the alert keeps what failed.
    QString why = test.resultText.trimmed();
    static const QString completed = QStringLiteral("Completed: ");
    if (why.startsWith(completed, Qt::CaseInsensitive))
        why = why.mid(completed.size());
    if (why.isEmpty())
        why = QStringLiteral("result code %1").arg(test.code);
    else
        why[0] = why.at(0).toLower();
    QString text = QStringLiteral("Self-test of %1 failed: %2").arg(test.drive.label(), why);
    if (test.failingLba)
        text += QStringLiteral(" at LBA %1").arg(*test.failingLba);
    return text;
}

bool unwatchedSelfTestIsNews(
    std::optional<int> entryHours, std::optional<qint64> firstReadHours, bool historyHoldsATestOfTheDrive)
{
    if (historyHoldsATestOfTheDrive)
        return true;
    // Unknown hours on either side make it old.
    return entryHours && firstReadHours && *entryHours >= *firstReadHours;
}

QString selfTestReportLine(const std::optional<SelfTestRecord> &test)
{
    if (!test)
        return QStringLiteral("Last self-test: none recorded");
    return QStringLiteral("Last self-test: %1, %2 (%3 UTC)")
        .arg(test->kind, test->result,
            QDateTime::fromMSecsSinceEpoch(test->time, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm")));
}

} // namespace history
