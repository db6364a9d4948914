/*
 * Converts a self-test log entry into the record the history keeps, and answers which recorded
 * self-test is the last for a drive, from a snapshot of the default history.
 */
#include "self_test_of_drive.h"

#include "history_store.h"

#include <QFileInfo>
#include <QHash>

namespace history {

SelfTestRecord selfTestRecordOf(const DriveIdentity &drive, const SelfTestLogEntry &entry, qint64 time)
{
    SelfTestRecord test;
    test.time = time;
    test.drive = drive;
    test.kind = selfTestKindName(entry.kind);
    // A kind without a name of its own is kept under the entry's type text.
    if (test.kind.isEmpty())
        test.kind = entry.typeText;
    test.result = selfTestResultKey(entry.result);
    test.code = entry.code;
    test.resultText = entry.resultText;
    test.failingLba = entry.failingLba;
    test.powerOnHours = entry.powerOnHours;
    return test;
}

std::optional<SelfTestRecord> lastRecordedSelfTest(const QString &driveKey)
{
    // Filled by the first call and kept until the process ends: tests recorded later do not
    // appear, and a failed read is not tried again.
    static const QHash<QString, SelfTestRecord> last = [] {
        QHash<QString, SelfTestRecord> found;
        // Reading an absent history makes none.
        if (!QFileInfo::exists(HistoryStore::defaultPath()))
            return found;
        try {
            HistoryStore store(HistoryStore::defaultPath());
            for (const SelfTestRecord &test : store.selfTests()) {
                // The first test met for a drive stays, so the result relies on selfTests()
                // listing the newest first.
                if (!found.contains(test.drive.key()))
                    found.insert(test.drive.key(), test);
            }
        } catch (const std::exception &) {
            // Without a readable history the drives show no last test.
        }
        return found;
    }();
    const auto it = last.constFind(driveKey);
    return it == last.constEnd() ? std::nullopt : std::optional(*it);
}

} // namespace history
