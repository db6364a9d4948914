/*
 * Starts, aborts and lists drive self-tests: the arguments are parsed into a SelfTest, the drives
 * are read, and the named one, or each in turn, is driven through driveSelfTests(). A waited-for
 * test is recognised by comparing the drive's log with the one taken before the start, and its
 * entry decides the exit code. Results go into the history store, through keep() for a test this
 * run waited for or aborted and through keepNewestEntry() for one that ended unwatched. The
 * command's own alerts are queued and set g_alertsQueued, while keepUnwatchedSelfTests() hands its
 * alerts back to the caller.
 */
#include "selftest_command.h"

#include "drives/drive_library.h"
#include "drives/drive_summary.h"
#include "history/history_pass.h"
#include "history/history_store.h"
#include "history/reading_of_drive.h"
#include "history/self_test_of_drive.h"
#include "notify_command.h"
#include "platform/platform.h"
#include "records/data_folder.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>
#include <QThread>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace cli {
namespace {

using Json = nlohmann::ordered_json;

// How often a waiting command asks the drive: once a minute, as the drives count in whole
// percents of minutes-long tests; ZOVREK_SELFTEST_POLL_MS shortens it for tests.
int pollIntervalMs()
{
    // An unset, non-numeric, zero or negative value gives 60000 ms; "250" gives 250 ms.
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ZOVREK_SELFTEST_POLL_MS", &ok);
    return ok && ms > 0 ? ms : 60000;
}

// One drive as a single pass read it, with what was derived from its description kept beside it,
// so the later steps do not derive it again.
struct Target {
    DriveData drive;
    DriveSummary summary;
    history::DriveIdentity identity;
};

// A description that makes summarizeDrive() throw gives a default summary, so one unreadable drive
// does not end the listing of the others and can still be found by its serial number.
DriveSummary summaryOf(const DriveData &drive)
{
    try {
        return summarizeDrive(drive.description);
    } catch (const std::exception &) {
        return {};
    }
}

// Drives without SMART data are dropped here, so neither a name nor --all reaches them. The
// identity is filled in last because it is made from the summary.
QList<Target> targetsOf(const QList<DriveData> &drives)
{
    QList<Target> targets;
    for (const DriveData &drive : drives) {
        if (!drive.hasSmartData())
            continue;
        Target target { drive, summaryOf(drive), {} };
        target.identity = history::identityOfDrive(drive, target.summary);
        targets.append(target);
    }
    return targets;
}

// Serial numbers are compared over the whole list before the first disk number is, so if "1" is
// one drive's serial number and another's disk number, the serial number wins. Empty fields are
// passed over and cannot match an empty argument. Of several matches the first in reading order is
// returned.
std::optional<Target> findTarget(const QList<Target> &targets, const QString &drive)
{
    for (const Target &target : targets) {
        if (!target.drive.serialNumber.isEmpty() && target.drive.serialNumber == drive)
            return target;
    }
    for (const Target &target : targets) {
        if (!target.summary.disk.isEmpty() && target.summary.disk == drive)
            return target;
    }
    return std::nullopt;
}

// The dash keeps "no address logged" apart from a real LBA 0.
QString lbaText(const std::optional<qint64> &lba)
{
    return lba ? QString::number(*lba) : QStringLiteral("-");
}

// Set by keep() and keepShownEntry() after an alert is queued and never cleared, so it speaks for
// the whole process.
bool g_alertsQueued = false;

// Keeps a finished test in the history; prints its alert and queues it for the e-mail and
// webhook targets. A history that cannot be written costs one line, never the test's own result.
void keep(const Target &target, const SelfTestLogEntry &entry, QTextStream &out, QTextStream &err)
{
    try {
        records::makeDataFolder();
        history::HistoryStore store(history::HistoryStore::defaultPath());
        const history::SelfTestRecorded recorded = store.recordSelfTest(
            history::selfTestRecordOf(target.identity, entry, QDateTime::currentMSecsSinceEpoch()));
        if (recorded.alert) {
            out << recorded.alert->alert.text << '\n';
            // The queue takes the id the store gave the alert, so this has to follow
            // recordSelfTest(). The flag comes last: when queueing throws, it is not set.
            queueNotifications(store.path(), { recorded.alert->id });
            g_alertsQueued = true;
        }
    } catch (const std::exception &error) {
        err << "zovrek: selftest: the result was not kept in the history: "
            << QString::fromUtf8(error.what()).simplified() << '\n';
    }
}

// A drive that still shows the log it had before the start after this many polls has not
// run the test.
constexpr int kPollsForANewEntry = 5;

// Polls until the running test ends; returns its log entry, or nullopt after one line why.
// `before`: the drive's log before the start.
std::optional<SelfTestLogEntry> waitForEnd(const Target &target, const QString &kindName,
    const QList<SelfTestLogEntry> &before, QTextStream &out, QTextStream &err)
{
    // Counts idle polls that show the old log. It is not reset when the test is seen running in
    // between.
    int pollsWithTheOldLog = 0;
    const bool terminal = isatty(STDOUT_FILENO) == 1;
    const QString label = target.identity.label();
    std::optional<int> shown;
    bool inPlace = false;
    for (;;) {
        const SelfTestStatus status = driveSelfTests().status(target.drive.serialNumber, DriveWake::LeaveAsleep);
        if (status.state == SelfTestStatus::State::Unavailable) {
            // The progress line on a terminal has no newline yet; without this one the error would
            // be written onto the end of it.
            if (inPlace)
                out << '\n';
            err << "zovrek: selftest: " << status.message << '\n';
            return std::nullopt;
        }
        // A drive may look idle with its old log just after the start, so the first four such
        // polls only wait; the fifth makes the counter 5, fails the comparison and falls through
        // to the end below. At the default interval that is about four minutes. The counter stands
        // last in the condition so that it rises only for an idle drive with an unchanged log.
        if (status.state == SelfTestStatus::State::Idle && sameSelfTestLog(status.log, before)
            && ++pollsWithTheOldLog < kPollsForANewEntry) {
            QThread::msleep(static_cast<unsigned long>(pollIntervalMs()));
            continue;
        }
        if (status.state == SelfTestStatus::State::Idle) {
            if (inPlace)
                out << '\n';
            // Reached with an unchanged log only after the last allowed poll. The old first entry
            // must not be returned then, or an earlier test's result would be reported as this
            // one's.
            if (status.log.isEmpty() || sameSelfTestLog(status.log, before)) {
                err << "zovrek: selftest: the drive logged no result for the test\n";
                return std::nullopt;
            }
            return status.log.constFirst();
        }
        // Prints only when the percentage has changed: a test that stays at 90 for ten polls gives
        // one line. `shown` starts empty, so the first known percentage is printed whatever it is.
        // A drive that reports Asleep prints nothing and is asked again after the pause.
        if (status.state == SelfTestStatus::State::InProgress && status.percentRemaining
            && status.percentRemaining != shown) {
            shown = status.percentRemaining;
            const QString line = QStringLiteral("%1: %2 self-test, %3% remaining").arg(label, kindName).arg(*shown);
            // A terminal gets one line that updates in place; a log or a pipe gets a line each time.
            if (terminal) {
                // The carriage return goes back to the start of the line and the escape sequence
                // erases to its end, so going from 100% to 90% leaves no stray character behind.
                out << '\r' << line << "\x1b[K";
                inPlace = true;
            } else {
                out << line << '\n';
            }
            out.flush();
        }
        QThread::msleep(static_cast<unsigned long>(pollIntervalMs()));
    }
}

// 0 passed, 1 anything else.
int reportEnd(const Target &target, const SelfTestLogEntry &entry, QTextStream &out, QTextStream &err)
{
    // Kept before the switch, so passed, failed and aborted tests all reach the history and an
    // alert's text comes out ahead of the result. keep() catches the store's exceptions, so they
    // do not change the exit code.
    keep(target, entry, out, err);
    // A kind without a name is shown by the log's own type text. Both values go into one arg()
    // call, which fills the markers in a single pass, so a "%2" inside the type text would stay as
    // it is.
    const QString what
        = QStringLiteral("The %1 self-test of %2")
              .arg(selfTestKindName(entry.kind).isEmpty() ? entry.typeText : selfTestKindName(entry.kind),
                  target.identity.label());
    switch (entry.result) {
    case SelfTestResult::Passed:
        out << what << " passed.\n";
        return 0;
    case SelfTestResult::Aborted:
        err << "zovrek: selftest: " << what << " was aborted: " << entry.resultText << '\n';
        return 1;
    case SelfTestResult::Failed:
        err << "zovrek: selftest: " << what << " failed: " << entry.resultText
            << (entry.failingLba ? QStringLiteral(" at LBA %1").arg(*entry.failingLba) : QString()) << '\n';
        return 1;
    // A result that is none of the three above, Unknown included, counts as not passed, so a
    // script does not take it for success.
    default:
        err << "zovrek: selftest: " << what << " ended with " << selfTestResultWord(entry.result, entry.code) << '\n';
        return 1;
    }
}

// Returns 0 without `wait` as soon as the drive has accepted the test, and with it only when the
// test passed.
int startOne(const Target &target, SelfTestKind kind, bool wait, QTextStream &out, QTextStream &err)
{
    const QString kindName = selfTestKindName(static_cast<int>(kind));
    // Read before the start because waitForEnd() finds the new entry by comparing with this log.
    // Read afterwards, it could already hold the result of a quick test, which would then look
    // like the old log. Without `wait` the drive is not asked.
    const QList<SelfTestLogEntry> before = wait
        ? driveSelfTests().status(target.drive.serialNumber, DriveWake::LeaveAsleep).log
        : QList<SelfTestLogEntry>();
    // start() returns the reason when the test was refused and nothing when it was accepted.
    if (const auto refused = driveSelfTests().start(target.drive.serialNumber, kind)) {
        err << "zovrek: selftest: " << target.identity.label() << ": " << *refused << '\n';
        return 1;
    }
    out << "Started the " << kindName << " self-test of " << target.identity.label() << ".\n";
    // Sent out now, as the next output may be minutes away and the stream would hold the text back
    // until then.
    out.flush();
    // The result of such a test enters the history later, when --log or keepUnwatchedSelfTests()
    // finds it in the drive's log.
    if (!wait)
        return 0;
    const std::optional<SelfTestLogEntry> end = waitForEnd(target, kindName, before, out, err);
    return end ? reportEnd(target, *end, out, err) : 1;
}

int abortOne(const Target &target, QTextStream &out, QTextStream &err)
{
    if (const auto refused = driveSelfTests().abort(target.drive.serialNumber)) {
        err << "zovrek: selftest: " << target.identity.label() << ": " << *refused << '\n';
        return 1;
    }
    out << "Aborted the self-test of " << target.identity.label() << ".\n";
    // The drive logs the aborted test at once: kept as aborted, with no alert.
    const SelfTestStatus after = driveSelfTests().status(target.drive.serialNumber, DriveWake::LeaveAsleep);
    // The newest entry is kept only if it says Aborted; otherwise it may belong to an earlier
    // test. The abort itself has succeeded by now, so the exit code stays 0 even when nothing is
    // kept.
    if (after.state == SelfTestStatus::State::Idle && !after.log.isEmpty()
        && after.log.constFirst().result == SelfTestResult::Aborted)
        keep(target, after.log.constFirst(), out, err);
    return 0;
}

// The members are printed in the order written here, as Json is the ordered variant. A missing
// value becomes null and not 0 or an absent key, so a reader finds the same keys in each log
// entry.
Json logJson(const Target &target, const SelfTestStatus &status)
{
    // Made as an array from the start: a default Json is null, and a drive that offers no test
    // would print null in place of [].
    Json offered = Json::array();
    for (SelfTestKind kind : kSelfTestKinds) {
        if (status.offers(kind))
            offered.push_back(selfTestKindName(static_cast<int>(kind)).toStdString());
    }
    Json log = Json::array();
    for (const SelfTestLogEntry &entry : status.log) {
        log.push_back(
            { { "type", entry.typeText.toStdString() }, { "kind", selfTestKindName(entry.kind).toStdString() },
                { "result", selfTestResultWord(entry.result, entry.code).toStdString() }, { "code", entry.code },
                { "result_text", entry.resultText.toStdString() },
                { "power_on_hours", entry.powerOnHours ? Json(*entry.powerOnHours) : Json(nullptr) },
                { "failing_lba", entry.failingLba ? Json(*entry.failingLba) : Json(nullptr) } });
    }
    // Stays null unless a test is in progress, which is how a reader tells the two cases apart.
    Json running = nullptr;
    if (status.state == SelfTestStatus::State::InProgress)
        running = { { "kind", selfTestKindName(status.runningKind).toStdString() },
            { "percent_remaining", status.percentRemaining ? Json(*status.percentRemaining) : Json(nullptr) } };
    return { { "serial", target.drive.serialNumber.toStdString() }, { "model", target.summary.model.toStdString() },
        { "disk", target.summary.disk.toStdString() }, { "offered", offered }, { "running", running }, { "log", log } };
}

// A drive's newest finished log entry, kept in `store` when the history lacks it; the alert it
// raised, if any. Throws HistoryError.
std::optional<history::StoredAlert> keepNewestEntry(
    history::HistoryStore &store, const history::Reading &drive, const SelfTestStatus &status, qint64 now)
{
    // A running test has no result to keep yet, and a drive that is asleep or unavailable gives no
    // log to rely on.
    if (status.state != SelfTestStatus::State::Idle || status.log.isEmpty()
        || status.log.constFirst().result == SelfTestResult::Running)
        return std::nullopt;
    history::SelfTestRecord test = history::selfTestRecordOf(drive.drive, status.log.constFirst(), now);
    // The same entry can be met on pass after pass. Comparing its key with those already kept for
    // this drive means it is stored, and can raise its alert, once.
    const QList<history::SelfTestRecord> kept = store.selfTests(drive.drive.key());
    for (const history::SelfTestRecord &earlier : kept) {
        if (earlier.entryKey() == test.entryKey())
            return std::nullopt;
    }
    // The drive's hours when the history first read it; this reading's for a drive read first now.
    std::optional<qint64> firstReadHours = drive.counter(history::Counter::PowerOnHours);
    // The store is asked by serial number but the identity is the key, so the keys are compared as
    // well. The loop stops at the first match and so relies on the oldest reading coming first. If
    // that reading has no power-on hours, the value taken from the current reading is replaced by
    // none.
    for (const history::Reading &reading : store.readings(drive.drive.serial)) {
        if (reading.drive.key() == drive.drive.key()) {
            firstReadHours = reading.counter(history::Counter::PowerOnHours);
            break;
        }
    }
    // Decided before recording, because the store receives the decision with the record. The last
    // argument says whether the history already holds a test of this drive; `kept` was read before
    // this one is added, so the new test does not count itself.
    test.raisesAlert = history::unwatchedSelfTestIsNews(test.powerOnHours, firstReadHours, !kept.isEmpty());
    return store.recordSelfTest(test).alert;
}

// `--log` keeps what it shows: a test that ended while no one watched is kept like one that was
// waited for. The listing itself stays as it was; a fault costs one line.
void keepShownEntry(const Target &target, const SelfTestStatus &status, QTextStream &err)
{
    // keepNewestEntry() checks this again; testing it here spares making the data folder and
    // opening the store when there is nothing to keep.
    if (status.state != SelfTestStatus::State::Idle || status.log.isEmpty())
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QList<history::Reading> readings = history::readingsOfPass({ target.drive }, now);
    // The pass may give no reading for this drive; an empty one then stands in, so the test can
    // still be kept. The identity is set in both cases, so the entry is filed under the same key
    // that keep() uses.
    history::Reading drive = readings.isEmpty() ? history::Reading {} : readings.constFirst();
    drive.drive = target.identity;
    try {
        records::makeDataFolder();
        history::HistoryStore store(history::HistoryStore::defaultPath());
        if (const std::optional<history::StoredAlert> alert = keepNewestEntry(store, drive, status, now)) {
            // Unlike in keep(), the alert's text is not printed: the listing goes to `out`, and an
            // extra line would break the --json output.
            queueNotifications(store.path(), { alert->id });
            g_alertsQueued = true;
        }
    } catch (const std::exception &error) {
        err << "zovrek: selftest: the drive's last self-test was not kept in the history: "
            << QString::fromUtf8(error.what()).simplified() << '\n';
    }
}

int showLog(const Target &target, bool json, QTextStream &out, QTextStream &err)
{
    // The user named this drive, so its disk may be woken, where the polls and the scheduled run
    // ask with LeaveAsleep.
    const SelfTestStatus status = driveSelfTests().status(target.drive.serialNumber, DriveWake::MayWake);
    if (status.state == SelfTestStatus::State::Unavailable) {
        err << "zovrek: selftest: " << target.identity.label() << ": " << status.message << '\n';
        return 1;
    }
    keepShownEntry(target, status, err);
    if (json) {
        // The replace handler writes U+FFFD for bytes that are not valid UTF-8; with the default
        // handler dump() would throw on them.
        out << QString::fromStdString(logJson(target, status).dump(2, ' ', false, Json::error_handler_t::replace))
            << '\n';
        return 0;
    }
    out << target.identity.label() << '\n';
    if (status.state == SelfTestStatus::State::InProgress) {
        // An ATA drive does not say which kind of test it runs.
        const QString kind = selfTestKindName(status.runningKind);
        out << "Running: " << (kind.isEmpty() ? QString() : kind + u' ') << "self-test"
            << (status.percentRemaining ? QStringLiteral(", %1% remaining").arg(*status.percentRemaining) : QString())
            << '\n';
    }
    if (status.log.isEmpty()) {
        out << "The drive's self-test log is empty.\n";
        return 0;
    }
    // The widths must match those of the rows below. A positive width aligns right and a negative
    // one left; a longer text is not cut and pushes the rest of its row along.
    out << QStringLiteral("%1  %2  %3  %4  %5\n")
               .arg(QStringLiteral("#"), 2)
               .arg(QStringLiteral("Type"), -18)
               .arg(QStringLiteral("Result"), -32)
               .arg(QStringLiteral("Hours"), 6)
               .arg(QStringLiteral("First failing LBA"));
    for (qsizetype i = 0; i < status.log.size(); ++i) {
        const SelfTestLogEntry &entry = status.log.at(i);
        // An Unknown result is shown by its word and code even when the drive's text is present.
        // The other results show the drive's text and fall back to the word when it is empty.
        const QString result = entry.result == SelfTestResult::Unknown
            ? selfTestResultWord(entry.result, entry.code)
            : (entry.resultText.isEmpty() ? selfTestResultWord(entry.result, entry.code) : entry.resultText);
        out << QStringLiteral("%1  %2  %3  %4  %5\n")
                   .arg(i + 1, 2)
                   .arg(entry.typeText, -18)
                   .arg(result, -32)
                   .arg(entry.powerOnHours ? QString::number(*entry.powerOnHours) : QStringLiteral("-"), 6)
                   .arg(lbaText(entry.failingLba));
    }
    return 0;
}

// The schedule's run: each drive in turn, one test at a time; a drive that is testing
// already, or refuses, is skipped with one line.
int runAll(const QList<Target> &targets, SelfTestKind kind, QTextStream &out, QTextStream &err)
{
    // Turns 1 when a test is refused, fails or is aborted, and stays 1 while the remaining drives
    // are still tested. A skip does not change it: one drive skipped and one passed gives 0, one
    // failed and one passed gives 1.
    int exitCode = 0;
    for (const Target &target : targets) {
        const SelfTestStatus now = driveSelfTests().status(target.drive.serialNumber, DriveWake::LeaveAsleep);
        // The state is looked at before each start, as an earlier drive's test may have taken
        // hours. The reasons are tried in order: running, asleep, the drive's own message, and
        // last the plain text for a test that is not offered.
        if (now.state != SelfTestStatus::State::Idle || !now.offers(kind)) {
            out << "Skipped " << target.identity.label() << ": "
                << (now.state == SelfTestStatus::State::InProgress      ? QStringLiteral("a self-test is running")
                           : now.state == SelfTestStatus::State::Asleep ? QStringLiteral("asleep (standby)")
                           : !now.message.isEmpty()                     ? now.message
                                                    : QStringLiteral("the drive does not offer this test"))
                << '\n';
            continue;
        }
        // Waiting here is what keeps the tests from overlapping: the next drive is not asked until
        // this one's test has ended.
        if (startOne(target, kind, true, out, err) != 0)
            exitCode = 1;
    }
    return exitCode;
}

} // namespace

// False until an alert has been queued, so it is of use only after runSelfTest() has returned.
bool selfTestAlertsQueued()
{
    return g_alertsQueued;
}

// The alerts are only returned, not queued, and g_alertsQueued is not touched: passing them on is
// up to the caller. Without self-test support the list is empty and no drive is asked.
QList<history::StoredAlert> keepUnwatchedSelfTests(
    history::HistoryStore &store, const QList<history::Reading> &readings, QTextStream &err)
{
    QList<history::StoredAlert> raised;
    if (!driveSelfTests().available())
        return raised;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const history::Reading &reading : readings) {
        // A drive known without a serial number cannot be asked for its log.
        if (reading.drive.serial.isEmpty())
            continue;
        // As the polls ask: a sleeping disk answers nothing and stays asleep; a drive without
        // self-tests (or one this library cannot reach) is left out without a word.
        const SelfTestStatus status = driveSelfTests().status(reading.drive.serial, DriveWake::LeaveAsleep);
        // The try is inside the loop, so after a store fault on one drive the next ones are still
        // handled and the alerts gathered so far are not lost.
        try {
            if (const std::optional<history::StoredAlert> alert = keepNewestEntry(store, reading, status, now))
                raised.append(*alert);
        } catch (const std::exception &error) {
            err << "zovrek: collect: the last self-test of " << reading.drive.label()
                << " was not kept: " << QString::fromUtf8(error.what()).simplified() << '\n';
        }
    }
    return raised;
}

// Any seven days in a row hold each weekday once, so a weekly run meets exactly one long test a
// month: the 7th still gives Long, the 8th gives Short.
SelfTestKind scheduledSelfTestKind(const QDate &day)
{
    return day.day() <= 7 ? SelfTestKind::Long : SelfTestKind::Short;
}

// Returns the error text, or nothing when the arguments are accepted. `selfTest` is filled along
// the way and its flags are used to spot repeats, so it must come in with its defaults and must
// not be run after an error.
std::optional<QString> parseSelfTestArguments(const QStringList &arguments, SelfTest &selfTest)
{
    if (arguments.isEmpty() || arguments.first().isEmpty())
        return QStringLiteral("selftest: say which drive (its serial number or disk number), or --all");
    if (arguments.first() == QLatin1String("--all"))
        selfTest.all = true;
    else if (arguments.first().startsWith(u'-'))
        return QStringLiteral("selftest: say which drive first, not '%1'").arg(arguments.first());
    else
        selfTest.drive = arguments.first();
    bool actionGiven = false;
    // The options may come in any order but each only once, and only one action is taken: for
    // `short long` the second word falls through to the last branch and is named as unexpected.
    for (const QString &option : arguments.mid(1)) {
        std::optional<SelfTestKind> kind = selfTestKindOf(option);
        // `scheduled` is understood only after --all; for a single drive it ends as an unexpected
        // argument.
        if (!kind && selfTest.all && option == QLatin1String("scheduled"))
            kind = scheduledSelfTestKind(QDate::currentDate());
        if (kind && !actionGiven) {
            selfTest.kind = *kind;
            selfTest.action = SelfTest::Action::Start;
            // With --all neither option is accepted, so a run over all drives can only start
            // tests.
            actionGiven = true;
        } else if ((option == QLatin1String("--abort") || option == QLatin1String("--log")) && !actionGiven
            && !selfTest.all) {
            selfTest.action = option == QLatin1String("--abort") ? SelfTest::Action::Abort : SelfTest::Action::Log;
            actionGiven = true;
        } else if (option == QLatin1String("--wait") && !selfTest.wait) {
            selfTest.wait = true;
        } else if (option == QLatin1String("--json") && !selfTest.json) {
            selfTest.json = true;
        } else {
            return QStringLiteral("selftest: unexpected argument '%1'").arg(option);
        }
    }
    if (!actionGiven)
        return QStringLiteral("selftest: say short, long, conveyance, --abort or --log");
    // Checked after the loop because the action may follow the option: `--wait short` is as good
    // as `short --wait`.
    if (selfTest.wait && selfTest.action != SelfTest::Action::Start)
        return QStringLiteral("selftest: --wait goes with a test to start");
    if (selfTest.json && selfTest.action != SelfTest::Action::Log)
        return QStringLiteral("selftest: --json goes with --log");
    // runAll() waits for each test whatever this flag says; setting it keeps the struct in line
    // with what is done.
    if (selfTest.all)
        selfTest.wait = true;
    return std::nullopt;
}

int runSelfTest(const SelfTest &selfTest, QTextStream &out, QTextStream &err)
{
    // Asked first, so that no drive is read for a command that could not be carried out.
    if (!driveSelfTests().available()) {
        err << "zovrek: selftest: the drive library offers no self-tests on this system\n";
        return 1;
    }
    QList<Target> targets;
    try {
        // The schedule leaves sleeping disks asleep; a drive named by the user is read as `status` reads it.
        targets = targetsOf(driveLibrary(platform::BindingSet::MainAndStartup)
                                .readAll(selfTest.all ? DriveWake::LeaveAsleep : DriveWake::MayWake)
                                .drives);
    } catch (const std::exception &error) {
        err << "zovrek: selftest: " << QString::fromUtf8(error.what()).simplified() << '\n';
        return 1;
    }
    // With no drive in the list this prints nothing and returns 0, while a named drive that is not
    // found is an error.
    if (selfTest.all)
        return runAll(targets, selfTest.kind, out, err);
    const std::optional<Target> target = findTarget(targets, selfTest.drive);
    if (!target) {
        err << "zovrek: selftest: no drive with the serial number or disk number '" << selfTest.drive << "' was read\n";
        return 1;
    }
    switch (selfTest.action) {
    case SelfTest::Action::Start:
        return startOne(*target, selfTest.kind, selfTest.wait, out, err);
    case SelfTest::Action::Abort:
        return abortOne(*target, out, err);
    case SelfTest::Action::Log:
        return showLog(*target, selfTest.json, out, err);
    }
    // The switch names each action and has no default, so a compiler can warn when a new one is
    // added; this return covers a value outside the enum.
    return 1;
}

} // namespace cli
