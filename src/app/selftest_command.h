#pragma once

#include "drives/drive_self_tests.h"
#include "history/history_store.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class QTextStream;

namespace cli {

// `selftest DRIVE short|long|conveyance [--wait]`, `selftest DRIVE --abort`,
// `selftest DRIVE --log [--json]`, and for the timer `selftest --all short|long|scheduled`.
struct SelfTest {
    enum class Action { Start, Abort, Log };
    QString drive; // a serial number or the disk number `status` prints; empty with `all`
    bool all = false;
    Action action = Action::Start;
    SelfTestKind kind = SelfTestKind::Short;
    bool wait = false;
    bool json = false;
};

// The timer's test on `day`: the extended one in the first week of a month, else the short one.
SelfTestKind scheduledSelfTestKind(const QDate &day);

std::optional<QString> parseSelfTestArguments(const QStringList &arguments, SelfTest &selfTest);

// 0 when the command was done (with --wait: the test passed), 1 when the drive refused it or
// the test failed or was aborted, each with one line why on `err`.
int runSelfTest(const SelfTest &selfTest, QTextStream &out, QTextStream &err);

// Whether this run queued an alert for the e-mail and webhook targets: the run sends the queue
// once its result is out.
bool selfTestAlertsQueued();

// For each drive of a pass just read (`readings`), the newest finished entry of its self-test
// log that the history does not hold yet: a test that ended while no one watched (started
// without --wait, by a window closed since, by another tool). Kept in `store`; a failure raises
// its alert only when unwatchedSelfTestIsNews says it is news. A sleeping disk is not woken;
// one drive's fault costs one line on `err`. Returns the alerts raised.
QList<history::StoredAlert> keepUnwatchedSelfTests(
    history::HistoryStore &store, const QList<history::Reading> &readings, QTextStream &err);

} // namespace cli
