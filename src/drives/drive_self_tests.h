#pragma once

#include "state/drive_wake.h"

#include <QFuture>
#include <QLibrary>
#include <QList>
#include <QMutex>
#include <QString>
#include <drive_self_tests.h>
#include <optional>

// The kinds of self-test, with the C interface's values (also bits of offeredKinds).
enum class SelfTestKind {
    Short = ZOVREK_SELF_TEST_SHORT,
    Long = ZOVREK_SELF_TEST_LONG,
    Conveyance = ZOVREK_SELF_TEST_CONVEYANCE
};
inline constexpr SelfTestKind kSelfTestKinds[] = { SelfTestKind::Short, SelfTestKind::Long, SelfTestKind::Conveyance };

enum class SelfTestResult { Passed = 0, Failed = 1, Aborted = 2, Running = 3, Unknown = 4 };

struct SelfTestLogEntry {
    int kind = 0; // a SelfTestKind value, 0 for another kind
    SelfTestResult result = SelfTestResult::Unknown;
    int code = 0;
    std::optional<int> powerOnHours;
    std::optional<qint64> failingLba;
    QString typeText;
    QString resultText;
};

struct SelfTestStatus {
    enum class State { Idle = 0, InProgress = 1, Asleep = 2, Unavailable = 3 };
    State state = State::Unavailable;
    std::optional<int> percentRemaining;
    int runningKind = 0;
    int offeredKinds = 0;
    QList<SelfTestLogEntry> log; // newest first
    QString message; // why there are no self-tests

    bool offers(SelfTestKind kind) const { return (offeredKinds & static_cast<int>(kind)) != 0; }
};

// Whether two readings of a drive's log hold the same entries: right after a start a drive may
// still show its last log, which must not be taken for the new test's end.
bool sameSelfTestLog(const QList<SelfTestLogEntry> &a, const QList<SelfTestLogEntry> &b);

// "short", "long", "conveyance"; the word the command line and the history use.
QString selfTestKindName(int kind);
std::optional<SelfTestKind> selfTestKindOf(const QString &name);
// "passed", "failed", "aborted", "running"; "unknown result N" with the drive's code.
QString selfTestResultWord(SelfTestResult result, int code);
// The word the history keeps: as above, "unknown" for an unknown code.
QString selfTestResultKey(SelfTestResult result);

// Bindings to libworking's optional self-test entry points. Without them (the maker's
// Windows library) available() is false and the feature is hidden. Each call may run
// smartctl: call it off the UI thread (the *InBackground helpers do).
class DriveSelfTests {
public:
    explicit DriveSelfTests(QString libraryPath);
    DriveSelfTests(const DriveSelfTests &) = delete;
    DriveSelfTests &operator=(const DriveSelfTests &) = delete;

    bool available();
    SelfTestStatus status(const QString &serial, DriveWake wake);
    // nullopt when the drive took the command, else why not.
    std::optional<QString> start(const QString &serial, SelfTestKind kind);
    std::optional<QString> abort(const QString &serial);

private:
    bool resolve();

    QString m_path;
    QMutex m_mutex;
    QLibrary m_library;
    bool m_resolved = false;
    GetDriveSelfTestStatusFn m_status = nullptr;
    FreeDriveSelfTestStatusFn m_free = nullptr;
    StartDriveSelfTestFn m_start = nullptr;
    AbortDriveSelfTestFn m_abort = nullptr;
};

// On the library of the main page (whose passes name the drives); made once, never released.
DriveSelfTests &driveSelfTests();

// The calls above on Qt's pool; co_await the future on the caller's thread. Futures, not
// coroutines: with g++ 12 a coroutine's QString parameter, called inside a co_await
// expression, was freed twice here (valgrind); keep each future in a variable, then await it.
QFuture<SelfTestStatus> selfTestStatusInBackground(const QString &serial, DriveWake wake);
QFuture<std::optional<QString>> startSelfTestInBackground(const QString &serial, SelfTestKind kind);
QFuture<std::optional<QString>> abortSelfTestInBackground(const QString &serial);
