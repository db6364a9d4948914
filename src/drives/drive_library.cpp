#include "drive_library.h"

#include "app/api.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace {

QStringList copyTexts(char *const *texts, int count)
{
    QStringList copy;
    copy.reserve(count);
    for (int i = 0; i < count; ++i)
        copy.append(texts && texts[i] ? QString::fromUtf8(texts[i]) : QString());
    return copy;
}

QList<int> copyInts(const int32_t *numbers, int count)
{
    QList<int> copy;
    copy.reserve(count);
    for (int i = 0; i < count; ++i)
        copy.append(numbers ? numbers[i] : 0);
    return copy;
}

int countOf(const CDataArray *array)
{
    return array && array->count > 0 ? array->count : 0;
}

} // namespace

DriveLibrary::DriveLibrary(QString path)
    : m_path(std::move(path))
{
}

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

QStringList DriveLibrary::receivedInitializedVisualStudio()
{
    const auto initialize = entry(m_initializeDrives, "initializeDrives");
    const auto release = entry(m_freeInitialize, "freeInitializeCDataArray");
    CDataArray *array = initialize();
    const QStringList descriptions = array ? copyTexts(array->texts, countOf(array)) : QStringList();
    if (array)
        release(array);
    return descriptions;
}

QStringList DriveLibrary::receivedDiskInformations(int index)
{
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
        intArray.clear();
        idArray.clear();
        worstArray.clear();
        thresholdArray.clear();
        rawValueList.clear();
    }
    return names;
}

QString DriveLibrary::serialNumber(int index)
{
    if (!m_serialNumberLooked) {
        m_serialNumberLooked = true;
        try {
            entry(m_serialNumber, "driveSerialNumber");
        } catch (const DriveLibraryError &) {
            m_serialNumber = nullptr;
        }
    }
    if (!m_serialNumber)
        return QString();
    std::array<char, 256> buffer {};
    m_serialNumber(index, buffer.data(), static_cast<int32_t>(buffer.size()));
    buffer.back() = '\0';
    return QString::fromUtf8(buffer.data()).trimmed();
}

QList<DriveVerdict> DriveLibrary::receivedDriveVerdicts(int driveCount)
{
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
    const int count = std::min(array->drives ? array->count : 0, static_cast<int>(verdicts.size()));
    for (int i = 0; i < count; ++i) {
        const CDriveVerdict &from = array->drives[i];
        DriveVerdict &to = verdicts[i];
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

DriveLibrary &driveLibrary(platform::BindingSet set)
{
    static std::array<std::unique_ptr<DriveLibrary>, 3> libraries;
    auto &library = libraries.at(static_cast<std::size_t>(set));
    if (!library)
        library = std::make_unique<DriveLibrary>(platform::nativeLibraryPath(platform::NativeLibrary::Working, set));
    return *library;
}

QList<DriveData> initializeAllDriveData(DriveLibrary &library, Api *apiToClear)
{
    const QStringList descriptions = library.receivedInitializedVisualStudio();
    if (apiToClear)
        apiToClear->clearDriveLists();
    QList<DriveData> drives;
    drives.reserve(descriptions.size());
    for (int i = 0; i < descriptions.size(); ++i) {
        DriveData drive;
        drive.description = descriptions.at(i);
        drive.attributeNames = library.receivedDiskInformations(i);
        drive.values = library.intArray;
        drive.ids = library.idArray;
        drive.worstValues = library.worstArray;
        drive.thresholds = library.thresholdArray;
        drive.rawValues = library.rawValueList;
        drive.serialNumber = library.serialNumber(i);
        drives.append(std::move(drive));
    }
    const QList<DriveVerdict> verdicts = library.receivedDriveVerdicts(static_cast<int>(drives.size()));
    for (qsizetype i = 0; i < drives.size(); ++i)
        drives[i].verdict = verdicts.value(i);
    return drives;
}
