/*
 * Loads four self-test functions from a native library at run time and wraps them in Qt types to
 * read, start and abort a drive's self-test. The status, start and abort calls go through resolve
 * first, which looks the functions up once under a mutex and remembers the outcome. The library's
 * status structure is copied into Qt values before it is freed. The background functions run the
 * same calls on Qt's thread pool, all against one shared object.
 */
#include "drive_self_tests.h"

#include "platform/platform.h"

#include <QMutexLocker>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <stdexcept>

namespace {

constexpr int kMessageSize = 1024;

// The copy owns its texts and entries, so the caller can free the library's structure straight
// afterwards. A negative percentage, hour count or block address leaves the optional field empty,
// while 0 is kept as a real reading.
SelfTestStatus copyStatus(const CSelfTestStatus &in)
{
    SelfTestStatus status;
    status.state = static_cast<SelfTestStatus::State>(in.state);
    if (in.percentRemaining >= 0)
        status.percentRemaining = in.percentRemaining;
    status.runningKind = in.runningKind;
    status.offeredKinds = in.offeredKinds;
    status.message = in.message ? QString::fromUtf8(in.message) : QString();
    // A null entry array gives an empty log whatever entryCount says.
    for (int32_t i = 0; in.entries && i < in.entryCount; ++i) {
        const CSelfTestEntry &entry = in.entries[i];
        SelfTestLogEntry copy;
        copy.kind = entry.kind;
        // The range check keeps the cast on a named enumerator: a result of 7 becomes Unknown, and
        // the separate code is still copied for selfTestResultWord to print.
        copy.result = entry.result >= 0 && entry.result <= 4 ? static_cast<SelfTestResult>(entry.result)
                                                             : SelfTestResult::Unknown;
        copy.code = entry.code;
        if (entry.powerOnHours >= 0)
            copy.powerOnHours = entry.powerOnHours;
        if (entry.failingLba >= 0)
            copy.failingLba = entry.failingLba;
        copy.typeText = entry.typeText ? QString::fromUtf8(entry.typeText) : QString();
        copy.resultText = entry.resultText ? QString::fromUtf8(entry.resultText) : QString();
        status.log.append(copy);
    }
    return status;
}

} // namespace

bool sameSelfTestLog(const QList<SelfTestLogEntry> &a, const QList<SelfTestLogEntry> &b)
{
    // Passing both end iterators makes logs of different lengths compare unequal instead of
    // reading past the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SelfTestLogEntry &x, const SelfTestLogEntry &y) {
        return x.kind == y.kind && x.result == y.result && x.code == y.code && x.powerOnHours == y.powerOnHours
            && x.failingLba == y.failingLba && x.typeText == y.typeText && x.resultText == y.resultText;
    });
}

QString selfTestKindName(int kind)
{
    switch (kind) {
    case ZOVREK_SELF_TEST_SHORT:
        return QStringLiteral("short");
    case ZOVREK_SELF_TEST_LONG:
        return QStringLiteral("long");
    case ZOVREK_SELF_TEST_CONVEYANCE:
        return QStringLiteral("conveyance");
    default:
        return {};
    }
}

// Searches through selfTestKindName, so both directions share one set of words. The match is
// exact: "Short" with a capital gives nullopt.
std::optional<SelfTestKind> selfTestKindOf(const QString &name)
{
    for (SelfTestKind kind : kSelfTestKinds) {
        if (selfTestKindName(static_cast<int>(kind)) == name)
            return kind;
    }
    return std::nullopt;
}

QString selfTestResultWord(SelfTestResult result, int code)
{
    if (result == SelfTestResult::Unknown)
        return QStringLiteral("unknown result %1").arg(code);
    return selfTestResultKey(result);
}

QString selfTestResultKey(SelfTestResult result)
{
    switch (result) {
    case SelfTestResult::Passed:
        return QStringLiteral("passed");
    case SelfTestResult::Failed:
        return QStringLiteral("failed");
    case SelfTestResult::Aborted:
        return QStringLiteral("aborted");
    case SelfTestResult::Running:
        return QStringLiteral("running");
    case SelfTestResult::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

DriveSelfTests::DriveSelfTests(QString libraryPath)
    : m_path(std::move(libraryPath))
{
}

bool DriveSelfTests::resolve()
{
    // Pool threads may arrive here together; the lock makes the later ones wait until the pointers
    // are set.
    QMutexLocker lock(&m_mutex);
    if (m_resolved)
        return m_status != nullptr;
    // Set before loading, so a failed attempt is remembered too and the library is not tried again
    // by this object.
    m_resolved = true;
    m_library.setFileName(m_path);
    if (!m_library.load())
        return false;
    m_status = reinterpret_cast<GetDriveSelfTestStatusFn>(m_library.resolve("GetDriveSelfTestStatus"));
    m_free = reinterpret_cast<FreeDriveSelfTestStatusFn>(m_library.resolve("FreeDriveSelfTestStatus"));
    m_start = reinterpret_cast<StartDriveSelfTestFn>(m_library.resolve("StartDriveSelfTest"));
    m_abort = reinterpret_cast<AbortDriveSelfTestFn>(m_library.resolve("AbortDriveSelfTest"));
    // All four functions or none: m_status doubles as the success flag, so clearing it makes every
    // later call report that self-tests are missing.
    if (!m_status || !m_free || !m_start || !m_abort)
        m_status = nullptr;
    return m_status != nullptr;
}

bool DriveSelfTests::available()
{
    return resolve();
}

SelfTestStatus DriveSelfTests::status(const QString &serial, DriveWake wake)
{
    SelfTestStatus status;
    if (!resolve()) {
        status.message = QStringLiteral("the drive library offers no self-tests");
        return status;
    }
    const QByteArray name = serial.toUtf8();
    CSelfTestStatus *read
        = m_status(name.constData(), wake == DriveWake::LeaveAsleep ? ZOVREK_LEAVE_SLEEPERS_ASLEEP : 0);
    if (!read) {
        status.message = QStringLiteral("the self-test state could not be read");
        return status;
    }
    status = copyStatus(*read);
    // Frees with the library's own function, and only after copyStatus has taken everything it
    // needs.
    m_free(read);
    return status;
}

std::optional<QString> DriveSelfTests::start(const QString &serial, SelfTestKind kind)
{
    if (!resolve())
        return QStringLiteral("the drive library offers no self-tests");
    // Zero-filled, so the text is empty rather than garbage if the call fails without writing a
    // message.
    char message[kMessageSize] = {};
    if (m_start(serial.toUtf8().constData(), static_cast<int32_t>(kind), message, kMessageSize) == 0)
        return std::nullopt;
    return QString::fromUtf8(message).simplified();
}

std::optional<QString> DriveSelfTests::abort(const QString &serial)
{
    if (!resolve())
        return QStringLiteral("the drive library offers no self-tests");
    char message[kMessageSize] = {};
    if (m_abort(serial.toUtf8().constData(), message, kMessageSize) == 0)
        return std::nullopt;
    return QString::fromUtf8(message).simplified();
}

DriveSelfTests &driveSelfTests()
{
    // Held by pointer and not deleted, so no destructor runs at program exit while a pool thread
    // may still be inside a call.
    static DriveSelfTests *const tests
        = new DriveSelfTests(platform::nativeLibraryPath(platform::NativeLibrary::Working));
    return *tests;
}

QFuture<SelfTestStatus> selfTestStatusInBackground(const QString &serial, DriveWake wake)
{
    // The serial is captured by value because the lambda can outlive the caller's string.
    return QtConcurrent::run([serial, wake] { return driveSelfTests().status(serial, wake); });
}

QFuture<std::optional<QString>> startSelfTestInBackground(const QString &serial, SelfTestKind kind)
{
    return QtConcurrent::run([serial, kind] { return driveSelfTests().start(serial, kind); });
}

QFuture<std::optional<QString>> abortSelfTestInBackground(const QString &serial)
{
    return QtConcurrent::run([serial] { return driveSelfTests().abort(serial); });
}
