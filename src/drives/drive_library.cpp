/*
 * Loads the native drive library on demand and turns its C records into DriveData. A pass runs in
 * readAll: it resolves the entry points, has the library build its drive list, then collects
 * serials, kinds, problems, attributes, verdicts and details, which are matched to the drives by
 * position in that list. One lock shared by the DriveLibrary objects covers the whole pass, since
 * a new list would change what an index means. The functions at the end choose the object for a
 * binding set and run a pass either on the calling thread or on the pool.
 */
#include "drive_library.h"

#include "background_call.h"
#include "state/api.h"
#include "system_drive_order.h"

#include <QMutex>
#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace {

// A null array or a null element becomes an empty string instead of being skipped, so the copy has
// count entries and positions still match the other columns.
QStringList copyTexts(char *const *texts, int count)
{
    QStringList copy;
    copy.reserve(count);
    for (int i = 0; i < count; ++i)
        copy.append(texts && texts[i] ? QString::fromUtf8(texts[i]) : QString());
    return copy;
}

// A null column gives count zeros, which keeps it as long as its neighbours.
QList<int> copyInts(const int32_t *numbers, int count)
{
    QList<int> copy;
    copy.reserve(count);
    for (int i = 0; i < count; ++i)
        copy.append(numbers ? numbers[i] : 0);
    return copy;
}

// The binding sets may load one and the same library, whose drive list is process-wide: a
// list and the attribute reads that index into it are taken under one lock for all of them.
// Never released, as the libraries below: a pass may still run on a pool thread while the
// process ends, and must not meet a destroyed lock or library.
QMutex &libraryLock()
{
    static QMutex *const lock = new QMutex;
    return *lock;
}

// A null record or a negative count reads as no entries, so the copy loops need no check of their
// own.
int countOf(const CDataArray *array)
{
    return array && array->count > 0 ? array->count : 0;
}

} // namespace

DriveLibrary::DriveLibrary(QString path)
    : m_path(std::move(path))
{
}

// Resolves an entry point once and keeps it in the caller's member. On failure the member stays
// null, so the next call tries again. The members have no protection but the library's lock, which
// the caller must hold.
template <typename Fn> Fn DriveLibrary::entry(Fn &cached, const char *name)
{
    if (cached)
        return cached;
    if (!m_library.isLoaded()) {
        m_library.setFileName(m_path);
        if (!m_library.load())
            throw DriveLibraryError("cannot load the drive library: " + m_library.errorString().toStdString());
    }
    cached = reinterpret_cast<Fn>(m_library.resolve(name));
    if (!cached)
        throw DriveLibraryError("the drive library " + m_path.toStdString() + " has no entry " + name);
    return cached;
}

QString drivePassOutcomeText(DrivePassOutcome outcome)
{
    switch (outcome) {
    case DrivePassOutcome::DrivesRead:
        return {};
    case DrivePassOutcome::NoSmartctl:
        return QStringLiteral(
            "No drive could be read: smartctl is not installed. Install smartmontools, then refresh.");
    case DrivePassOutcome::NoRights:
        return QStringLiteral("No drive could be read: Zovrek needs administrator rights to read the drives.");
    case DrivePassOutcome::NoDisk:
        return QStringLiteral("No drive could be read: no disk was found on this computer.");
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return {};
}

// Called under the library's lock by readAll, as are the two below.
QStringList DriveLibrary::receivedInitializedVisualStudio(DriveWake wake)
{
    const auto initialize = entry(m_initializeDrives, "initializeDrives");
    const auto release = entry(m_freeInitialize, "freeInitializeCDataArray");
    // Without the options entry the plain call is made and `wake` has no effect.
    CDataArray *array = m_initializeWithOptions
        ? m_initializeWithOptions(wake == DriveWake::LeaveAsleep ? ZOVREK_LEAVE_SLEEPERS_ASLEEP : 0)
        : initialize();
    // The texts belong to the library's record, so they are copied before it is released.
    const QStringList descriptions = array ? copyTexts(array->texts, countOf(array)) : QStringList();
    if (array)
        release(array);
    return descriptions;
}

QStringList DriveLibrary::receivedDiskInformations(int index)
{
    // The index counts in the list made by the latest initialize call, so that call has to come
    // first.
    const auto send = entry(m_sendDynamic, "sendDynamicCDataArray");
    const auto release = entry(m_freeDynamic, "freeDynamicCDataArray");
    CDataArray *array = send(index);
    const int count = countOf(array);
    QStringList names;
    if (array) {
        names = copyTexts(array->texts, count);
        intArray = copyInts(array->values, count);
        idArray = copyInts(array->ids, count);
        worstArray = copyInts(array->worstValues, count);
        thresholdArray = copyInts(array->thresholds, count);
        rawValueList = copyTexts(array->rawValues, count);
        release(array);
    } else {
        // A null record must not leave another drive's columns behind to be paired with this one's
        // empty name list.
        intArray.clear();
        idArray.clear();
        worstArray.clear();
        thresholdArray.clear();
        rawValueList.clear();
    }
    return names;
}

QList<DriveVerdict> DriveLibrary::receivedDriveVerdicts(int driveCount)
{
    // Starts with one default verdict per drive, so the early returns below still give a list of
    // the expected length.
    QList<DriveVerdict> verdicts(std::max(driveCount, 0));
    if (!m_verdictsLookedUp) {
        // Loaded already by the description entries; a library without this entry is older.
        m_verdictsLookedUp = true;
        m_getVerdicts = reinterpret_cast<GetDriveVerdictsFn>(m_library.resolve("GetDriveVerdicts"));
        m_freeVerdicts = reinterpret_cast<FreeDriveVerdictsFn>(m_library.resolve("FreeDriveVerdicts"));
    }
    if (!m_getVerdicts || !m_freeVerdicts)
        return verdicts;
    CDriveVerdictArray *array = m_getVerdicts();
    if (!array)
        return verdicts;
    // Neither side is trusted to be the longer: 5 records for 3 drives copy 3, and 2 records leave
    // the third verdict at its default. A null record array copies none.
    const int count = std::min(array->drives ? array->count : 0, static_cast<int>(verdicts.size()));
    for (int i = 0; i < count; ++i) {
        const CDriveVerdict &from = array->drives[i];
        DriveVerdict &to = verdicts[i];
        // Any other verdict value leaves the assessment as it was constructed.
        if (from.verdict == ZOVREK_VERDICT_PASSED)
            to.assessment = DriveVerdict::Assessment::Passed;
        else if (from.verdict == ZOVREK_VERDICT_FAILED)
            to.assessment = DriveVerdict::Assessment::Failed;
        to.failing = copyTexts(from.failing, std::max(from.failingCount, 0));
        to.failedInPast = copyTexts(from.failedInPast, std::max(from.failedInPastCount, 0));
    }
    m_freeVerdicts(array);
    return verdicts;
}

DrivePass DriveLibrary::readAll(DriveWake wake)
{
    // Held until the return, so no other binding set can replace the library's list between two of
    // the calls below.
    QMutexLocker lock(&libraryLock());
    // Every required entry is looked up before the first call, so that a missing one fails
    // the pass before the library has begun it.
    const auto release = entry(m_freeInitialize, "freeInitializeCDataArray");
    entry(m_sendDynamic, "sendDynamicCDataArray");
    entry(m_freeDynamic, "freeDynamicCDataArray");
    entry(m_initializeDrives, "initializeDrives");
    // resolve() needs the library that the entry() calls above have loaded. The flag is separate
    // from the pointers because a missing entry stays null and would otherwise be looked up on
    // every pass.
    if (!m_optionalResolved) {
        m_initializeWithOptions
            = reinterpret_cast<InitializeDrivesWithOptionsFn>(m_library.resolve("initializeDrivesWithOptions"));
        m_driveProblem = reinterpret_cast<TextQueryFn>(m_library.resolve("driveProblem"));
        m_lastDrivePass = reinterpret_cast<LastDrivePassFn>(m_library.resolve("lastDrivePass"));
        m_lastSleepingDrives = reinterpret_cast<LastDrivePassFn>(m_library.resolve("lastSleepingDrives"));
        m_sendSerials = reinterpret_cast<SendDriveSerialsFn>(m_library.resolve("sendDriveSerials"));
        m_sendLsblkSerials = reinterpret_cast<SendDriveSerialsFn>(m_library.resolve("sendLsblkDiskSerials"));
        m_sendKinds = reinterpret_cast<SendDriveKindsFn>(m_library.resolve("sendDriveKinds"));
        m_getDetails = reinterpret_cast<GetDriveDetailsFn>(m_library.resolve("GetDriveDetails"));
        m_freeDetails = reinterpret_cast<FreeDriveDetailsFn>(m_library.resolve("FreeDriveDetails"));
        m_optionalResolved = true;
    }

    const QStringList descriptions = receivedInitializedVisualStudio(wake);

    // Read in the same locked pass as the list, so serial i and kind i belong to description i.
    const auto column = [&release](SendDriveSerialsFn send) {
        // A missing entry and a null record both give an empty list, which value(i) later reads as
        // empty text for each drive.
        QStringList texts;
        if (CDataArray *array = send ? send() : nullptr) {
            texts = copyTexts(array->texts, countOf(array));
            release(array);
        }
        return texts;
    };
    const QStringList serials = column(m_sendSerials);
    const QStringList kinds = column(m_sendKinds);

    DrivePass pass;
    // An empty record still sets the optional, to an empty list; only a missing entry or a null
    // record leaves it unset.
    if (CDataArray *array = m_sendLsblkSerials ? m_sendLsblkSerials() : nullptr) {
        // Kept as bytes: the library takes them back as they came.
        QByteArrayList lsblkSerials;
        for (int i = 0; i < countOf(array); ++i)
            lsblkSerials.append(array->texts && array->texts[i] ? QByteArray(array->texts[i]) : QByteArray());
        pass.lsblkDiskSerials = std::move(lsblkSerials);
        release(array);
    }
    // One buffer of 65536 bytes serves all the text queries below, so each answer is turned into a
    // QString before the next call overwrites it.
    std::vector<char> text(64 * 1024, '\0');
    if (m_lastDrivePass) {
        const int32_t outcome = m_lastDrivePass(text.data(), static_cast<int32_t>(text.size()));
        // Checked before the cast, so that only 0 to 3 become an outcome; -1 or 4 leaves
        // DrivesRead in place.
        if (outcome >= 0 && outcome <= static_cast<int32_t>(DrivePassOutcome::NoDisk))
            pass.outcome = static_cast<DrivePassOutcome>(outcome);
        pass.problems = QString::fromUtf8(text.data()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The buffer may still hold the problem lines from the call before, so it is read only when
    // this call returns more than zero.
    if (m_lastSleepingDrives && m_lastSleepingDrives(text.data(), static_cast<int32_t>(text.size())) > 0)
        pass.asleep = QString::fromUtf8(text.data()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = 0; i < descriptions.size(); ++i) {
        DriveData drive;
        drive.description = descriptions.at(i);
        // value() gives an empty string past the end, so a short or missing serial column leaves
        // the remaining drives without a serial.
        drive.serialNumber = serials.value(i).trimmed();
        drive.kind = kinds.value(i);
        if (m_driveProblem && m_driveProblem(i, text.data(), static_cast<int32_t>(text.size())) != 0) {
            drive.noDataReason = QString::fromUtf8(text.data());
            if (drive.noDataReason.isEmpty())
                drive.noDataReason = QStringLiteral("no S.M.A.R.T. data");
        }
        // This call fills the five column members, so it must come before the exchanges, which
        // move them into the drive and leave them empty for the next one.
        drive.attributeNames = receivedDiskInformations(i);
        drive.values = std::exchange(intArray, {});
        drive.ids = std::exchange(idArray, {});
        drive.worstValues = std::exchange(worstArray, {});
        drive.thresholds = std::exchange(thresholdArray, {});
        drive.rawValues = std::exchange(rawValueList, {});
        pass.drives.append(std::move(drive));
    }
    // Asked for once the drives are collected, because the number of drives sets the length of the
    // list.
    const QList<DriveVerdict> verdicts = receivedDriveVerdicts(static_cast<int>(pass.drives.size()));
    for (qsizetype i = 0; i < pass.drives.size(); ++i)
        pass.drives[i].verdict = verdicts.value(i);
    // Both entries are required: without the second, the record from the first could not be
    // released.
    if (m_getDetails && m_freeDetails) {
        if (CDriveDetailsArray *details = m_getDetails()) {
            // Limited to the shorter side, as with the verdicts; drives beyond the count get no
            // details from here.
            const qsizetype count = std::min<qsizetype>(details->drives ? details->count : 0, pass.drives.size());
            for (qsizetype i = 0; i < count; ++i) {
                const CDriveDetails &from = details->drives[i];
                DriveData &to = pass.drives[i];
                to.device = QString::fromUtf8(from.device ? from.device : "");
                to.firmware = QString::fromUtf8(from.firmware ? from.firmware : "");
                to.capacityBytes = from.sizeBytes;
                to.nvme = from.protocol == ZOVREK_PROTOCOL_NVME;
            }
            m_freeDetails(details);
        }
    }
    // Must stay the last step. Serials, kinds, problems, attributes, verdicts and details are all
    // matched by the library's own order, so moving a drive any earlier would give it another
    // drive's data.
    if (platform::current() == platform::Os::Windows)
        putSystemDriveFirst(pass.drives, windowsSystemDriveLetter(qEnvironmentVariable("SystemDrive")));
    return pass;
}

DriveLibrary &driveLibrary(platform::BindingSet set)
{
    static std::array<DriveLibrary *, 3> libraries {};
    DriveLibrary *&library = libraries.at(static_cast<std::size_t>(set));
    // Construction only stores the path, so a library that cannot be loaded shows up at the first
    // readAll, not here.
    if (!library)
        library = new DriveLibrary(platform::nativeLibraryPath(platform::NativeLibrary::Working, set));
    return *library;
}

QList<DriveData> initializeAllDriveData(DriveLibrary &library, Api *apiToClear)
{
    // Read before the lists are cleared: if the pass throws, the Api keeps what it had. The call
    // blocks the calling thread for the whole pass.
    DrivePass pass = library.readAll(DriveWake::MayWake);
    if (apiToClear)
        apiToClear->clearDriveLists();
    // A member of a local is not moved implicitly on return; without std::move the list would be
    // copied.
    return std::move(pass.drives);
}

QCoro::Task<DrivePass> readDrivesInBackground(DriveLibrary &library, DriveWake wake)
{
    // The library is captured by reference and must outlive the task, which holds for the objects
    // driveLibrary() hands out. Any std::exception from the pass reaches the awaiting caller as a
    // DriveLibraryError carrying the same text.
    co_return co_await drives::callInBackground<DriveLibraryError>([&library, wake] { return library.readAll(wake); });
}
