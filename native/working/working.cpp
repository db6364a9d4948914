// libworking: the drives and their S.M.A.R.T. attributes behind the C interface.
#include "cdata_array.h"
#include "drive_details.h"
#include "drive_devices.h"
#include "drive_kinds.h"
#include "drive_serials.h"
#include "drive_source.h"
#include "drive_verdicts.h"
#include "hardware_facts.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using zovrek::native::DriveList;
using zovrek::native::DriveReading;

namespace {

// What the library keeps between calls. Made once and never destroyed: a pass may still be
// running on a caller's thread while the process ends, and must not meet destroyed lists.
struct LibraryState {
    // The latest initializeDrives list; sendDynamicCDataArray indexes into it.
    std::mutex currentMutex;
    // Guarded by currentMutex, like the other fields except passMutex. It is replaced as a whole
    // at the end of a pass, and an index a caller holds is valid only for the list it came with.
    std::vector<DriveReading> currentDrives;
    // The last reading of every disk read so far, by device path: what a sleeping disk shows.
    std::map<std::string, DriveReading> lastReadings;
    // The same text the latest pass wrote to stderr, kept for lastDrivePass.
    std::string lastProblems;
    std::vector<std::string> lastAsleep;
    // What lastDrivePass reports before any pass has run.
    zovrek::native::PassOutcome lastOutcome = zovrek::native::PassOutcome::DrivesRead;
    // The user's disks' serial numbers from the latest pass's lsblk run, none when it ran none.
    std::optional<std::vector<std::string>> lastLsblkDiskSerials;
    // One pass at a time: callers on several threads would otherwise run smartctl side by side.
    std::mutex passMutex;
};
LibraryState &state = *new LibraryState;
// These references give the members short names for the functions below. They refer to the object
// above, which is never deleted, so they stay valid until the process ends.
std::mutex &currentMutex = state.currentMutex;
std::vector<DriveReading> &currentDrives = state.currentDrives;
std::map<std::string, DriveReading> &lastReadings = state.lastReadings;
std::string &lastProblems = state.lastProblems;
std::vector<std::string> &lastAsleep = state.lastAsleep;
zovrek::native::PassOutcome &lastOutcome = state.lastOutcome;
std::optional<std::vector<std::string>> &lastLsblkDiskSerials = state.lastLsblkDiskSerials;
std::mutex &passMutex = state.passMutex;

// Returns null only when memory runs out; an empty text becomes a one-byte block holding its
// terminator. The receiver releases it with free.
char *copyText(const std::string &text)
{
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Frees the texts before the columns that point to them. It accepts null, an array without
// columns, and one whose texts are only partly filled, since the unfilled slots are null.
void freeArray(CDataArray *array)
{
    if (!array)
        return;
    for (int32_t i = 0; i < array->count; ++i) {
        if (array->texts)
            std::free(array->texts[i]);
        if (array->rawValues)
            std::free(array->rawValues[i]);
    }
    std::free(array->texts);
    std::free(array->values);
    std::free(array->ids);
    std::free(array->worstValues);
    std::free(array->thresholds);
    std::free(array->rawValues);
    std::free(array);
}

// Every column gets `count` entries (zeros and empty texts unless filled), so that a caller
// reading any column stays inside the allocation. Returns null only when memory runs out.
CDataArray *allocateArray(size_t count)
{
    auto *array = static_cast<CDataArray *>(std::calloc(1, sizeof(CDataArray)));
    // For no entries the array is returned with null columns and a count of 0, because calloc may
    // answer a request for zero entries with null, which would look like a lack of memory.
    if (!array || count == 0)
        return array;
    array->texts = static_cast<char **>(std::calloc(count, sizeof(char *)));
    array->values = static_cast<int32_t *>(std::calloc(count, sizeof(int32_t)));
    array->ids = static_cast<int32_t *>(std::calloc(count, sizeof(int32_t)));
    array->worstValues = static_cast<int32_t *>(std::calloc(count, sizeof(int32_t)));
    array->thresholds = static_cast<int32_t *>(std::calloc(count, sizeof(int32_t)));
    array->rawValues = static_cast<char **>(std::calloc(count, sizeof(char *)));
    if (!array->texts || !array->values || !array->ids || !array->worstValues || !array->thresholds
        || !array->rawValues) {
        // The count is still 0 here, so freeArray skips the texts and frees just the columns that
        // were made.
        freeArray(array);
        return nullptr;
    }
    array->count = static_cast<int32_t>(count);
    return array;
}

// The copy is stored before it is checked, so the slot holds either a text or null and the owner's
// free function can deal with both.
bool fillTexts(char **column, size_t index, const std::string &text)
{
    column[index] = copyText(text);
    return column[index] != nullptr;
}

// The answer for a request that yields nothing: count 0 and null columns. It is itself null when
// even this small block can't be had.
CDataArray *emptyArray()
{
    return static_cast<CDataArray *>(std::calloc(1, sizeof(CDataArray)));
}

// The list and its texts are separate blocks, so the texts go first. Null slots are fine.
void freeTexts(char **texts, int32_t count)
{
    if (!texts)
        return;
    for (int32_t i = 0; i < count; ++i)
        std::free(texts[i]);
    std::free(texts);
}

// Releases finished and half-built verdicts alike: drives that were not reached are zeroed, so
// their lists are null and freeTexts returns at once.
void freeVerdicts(CDriveVerdictArray *verdicts)
{
    if (!verdicts)
        return;
    for (int32_t i = 0; verdicts->drives && i < verdicts->count; ++i) {
        freeTexts(verdicts->drives[i].failing, verdicts->drives[i].failingCount);
        freeTexts(verdicts->drives[i].failedInPast, verdicts->drives[i].failedInPastCount);
    }
    std::free(verdicts->drives);
    std::free(verdicts);
}

// Sets `count` only once every text is copied, so a half-filled list frees cleanly.
bool fillNames(char **&column, int32_t &count, const std::vector<std::string> &names)
{
    // No names leave the column null and the count 0, as the zeroed CDriveVerdict already has
    // them; that counts as success.
    if (names.empty())
        return true;
    column = static_cast<char **>(std::calloc(names.size(), sizeof(char *)));
    if (!column)
        return false;
    // The slots start as null, so the count can cover the whole list during the copying. If the
    // third of five copies fails, freeTexts frees two texts and passes over three nulls.
    count = static_cast<int32_t>(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (!fillTexts(column, i, names[i]))
            return false;
    }
    return true;
}

// Maps by name instead of by cast, so the C constants don't depend on the order of SelfAssessment.
// A value that matches no case also ends as unknown.
int32_t verdictCode(zovrek::native::SelfAssessment assessment)
{
    switch (assessment) {
    case zovrek::native::SelfAssessment::Passed:
        return ZOVREK_VERDICT_PASSED;
    case zovrek::native::SelfAssessment::Failed:
        return ZOVREK_VERDICT_FAILED;
    case zovrek::native::SelfAssessment::Unknown:
        break;
    }
    return ZOVREK_VERDICT_UNKNOWN;
}

// One text per drive of the latest list, in `texts`; the other columns present and empty.
CDataArray *driveTextColumn(std::string DriveReading::*field, const char *what)
{
    try {
        std::lock_guard lock(currentMutex);
        CDataArray *array = allocateArray(currentDrives.size());
        if (!array)
            return nullptr;
        // `field` picks which text member of each reading is copied. The raw value column gets
        // empty texts too, so a caller that reads it finds "" and not a null pointer.
        for (size_t i = 0; i < currentDrives.size(); ++i) {
            if (!fillTexts(array->texts, i, currentDrives[i].*field)
                || !fillTexts(array->rawValues, i, std::string())) {
                freeArray(array);
                // A text that can't be copied gives an array without entries, not a partly filled
                // one, so the entries a caller sees always match the list index for index.
                return emptyArray();
            }
        }
        return array;
    } catch (const std::exception &error) {
        // `what` serves only this message.
        std::cerr << "zovrek: reading the " << what << " failed: " << error.what() << '\n';
        return emptyArray();
    }
}

} // namespace

// Searches the latest list under the lock and returns a copy of the path and type, so the caller
// can run a slow command without holding the lock. If two drives share a serial number, the first
// one is taken.
std::optional<zovrek::native::SelfTestDevice> zovrek::native::deviceOfSerial(const std::string &serial)
{
    std::lock_guard lock(currentMutex);
    for (const auto &drive : currentDrives) {
        // An empty serial must never match, or a request without one would reach the first drive
        // that reports none. Drives whose reading had a problem are passed over.
        if (!serial.empty() && drive.serial == serial && drive.problem.empty())
            return SelfTestDevice { drive.devicePath, drive.deviceType };
    }
    return std::nullopt;
}

extern "C" {

CDataArray *initializeDrivesWithOptions(int32_t options)
{
    try {
        // Held for the whole pass: a second caller waits, then makes a pass of its own. passMutex
        // is taken before currentMutex; taking them in the opposite order elsewhere could
        // deadlock.
        std::lock_guard pass(passMutex);
        zovrek::native::ReadOptions readOptions;
        readOptions.leaveSleepersAsleep = (options & ZOVREK_LEAVE_SLEEPERS_ASLEEP) != 0;
        std::map<std::string, DriveReading> previous;
        {
            std::lock_guard lock(currentMutex);
            // The pass works from a copy, so currentMutex is free while the drives are read and
            // the other entry points can keep answering from the previous list.
            previous = lastReadings;
        }
        // Only a pointer is handed over, so `previous` must outlive the readDrives call.
        readOptions.lastReadings = &previous;
        // Collected in a string first because the text has two uses: stderr, and lastProblems for
        // lastDrivePass.
        std::ostringstream problems;
        DriveList list = zovrek::native::readDrives(problems, readOptions);
        std::cerr << problems.str();
        {
            // The pass's report is stored before the returned array is built, so lastDrivePass and
            // lastSleepingDrives tell of this pass even if memory runs out below.
            std::lock_guard lock(currentMutex);
            lastProblems = problems.str();
            lastOutcome = list.outcome;
            lastAsleep = list.asleep;
            lastLsblkDiskSerials = list.lsblkDiskSerials;
            // Only good readings with a device path are remembered. If a disk was read well once
            // and fails in this pass, its earlier reading stays in the map. Entries are replaced
            // but never removed here.
            for (const auto &drive : list.drives) {
                if (drive.problem.empty() && !drive.devicePath.empty())
                    lastReadings[drive.devicePath] = drive;
            }
        }
        // The returned array is made from the descriptions, while later calls use their index on
        // `drives`. Both must therefore have the same length and order.
        CDataArray *array = allocateArray(list.descriptions.size());
        if (!array)
            return nullptr;
        for (size_t i = 0; i < list.descriptions.size(); ++i) {
            if (!fillTexts(array->texts, i, list.descriptions[i]) || !fillTexts(array->rawValues, i, std::string())) {
                // currentDrives is not touched on this path, so the other entry points go on
                // serving the previous list.
                freeArray(array);
                return emptyArray();
            }
        }
        // The new list goes in last, once the array is complete. Until then other threads still
        // see the old one, and because passMutex is held, no second pass can come between this
        // step and the update above.
        std::lock_guard lock(currentMutex);
        currentDrives = std::move(list.drives);
        return array;
    } catch (const std::exception &error) {
        std::cerr << "zovrek: reading the drives failed: " << error.what() << '\n';
        return emptyArray();
    }
}

CDataArray *initializeDrives(void)
{
    return initializeDrivesWithOptions(0);
}

// Returns 1 and the problem's text for a drive that had one, else 0 and an empty text. An index
// outside the list also gives 0, so that result alone doesn't prove that the drive exists.
int32_t driveProblem(int32_t driveIndex, char *buffer, int32_t size)
{
    std::lock_guard lock(currentMutex);
    std::string problem;
    if (driveIndex >= 0 && static_cast<size_t>(driveIndex) < currentDrives.size())
        problem = currentDrives[static_cast<size_t>(driveIndex)].problem;
    if (buffer && size > 0)
        zovrek::native::copyTextToBuffer(problem, buffer, size);
    return problem.empty() ? 0 : 1;
}

// Text and outcome are read under one lock, so they belong to the same pass. The outcome is
// returned even without a buffer.
int32_t lastDrivePass(char *buffer, int32_t size)
{
    std::lock_guard lock(currentMutex);
    if (buffer && size > 0)
        zovrek::native::copyTextToBuffer(lastProblems, buffer, size);
    return static_cast<int32_t>(lastOutcome);
}

// Writes one name per line, the last one also ending in a line break. The result is the number of
// names, not of bytes, and doesn't depend on the buffer, so a caller may pass null just to count.
int32_t lastSleepingDrives(char *buffer, int32_t size)
{
    std::lock_guard lock(currentMutex);
    std::string names;
    for (const std::string &name : lastAsleep)
        names += name + '\n';
    if (buffer && size > 0)
        zovrek::native::copyTextToBuffer(names, buffer, size);
    return static_cast<int32_t>(lastAsleep.size());
}

void freeInitializeCDataArray(CDataArray *array)
{
    freeArray(array);
}

CDataArray *sendDriveSerials(void)
{
    return driveTextColumn(&DriveReading::serial, "serial numbers");
}

CDataArray *sendLsblkDiskSerials(void)
{
    try {
        std::lock_guard lock(currentMutex);
        // No value means that there are no serial numbers to pass on, and the caller gets null. A
        // run that found no disks is different: it gives an array with a count of 0.
        if (!lastLsblkDiskSerials)
            return nullptr;
        CDataArray *array = allocateArray(lastLsblkDiskSerials->size());
        if (!array)
            return nullptr;
        for (size_t i = 0; i < lastLsblkDiskSerials->size(); ++i) {
            if (!fillTexts(array->texts, i, (*lastLsblkDiskSerials)[i])
                || !fillTexts(array->rawValues, i, std::string())) {
                freeArray(array);
                // Null here, unlike driveTextColumn's empty array: an empty array would claim that
                // lsblk ran and found no disks.
                return nullptr;
            }
        }
        return array;
    } catch (const std::exception &error) {
        std::cerr << "zovrek: reading lsblk's serial numbers failed: " << error.what() << '\n';
        return nullptr;
    }
}

CDataArray *sendDriveKinds(void)
{
    return driveTextColumn(&DriveReading::kind, "drives' kinds");
}

// Copies one drive's attributes into parallel columns, so that entry i of every column describes
// the same attribute. The copy belongs to the caller and is unaffected by later passes.
CDataArray *sendDynamicCDataArray(int32_t driveIndex)
{
    try {
        std::lock_guard lock(currentMutex);
        // The test for a negative index comes first, because the cast would turn -1 into a huge
        // number. With three drives, 0 to 2 are valid, and anything else gets an empty array.
        if (driveIndex < 0 || static_cast<size_t>(driveIndex) >= currentDrives.size())
            return emptyArray();
        const auto &attributes = currentDrives[static_cast<size_t>(driveIndex)].attributes;
        CDataArray *array = allocateArray(attributes.size());
        if (!array)
            return nullptr;
        for (size_t i = 0; i < attributes.size(); ++i) {
            const auto &attribute = attributes[i];
            if (!fillTexts(array->texts, i, attribute.name) || !fillTexts(array->rawValues, i, attribute.raw)) {
                freeArray(array);
                return emptyArray();
            }
            array->values[i] = attribute.value;
            array->ids[i] = attribute.id;
            array->worstValues[i] = attribute.worst;
            array->thresholds[i] = attribute.threshold;
        }
        return array;
    } catch (const std::exception &error) {
        std::cerr << "zovrek: reading drive " << driveIndex << " failed: " << error.what() << '\n';
        return emptyArray();
    }
}

// Does the same as freeInitializeCDataArray, since both kinds of array are built by allocateArray.
void freeDynamicCDataArray(CDataArray *array)
{
    freeArray(array);
}

CDriveVerdictArray *GetDriveVerdicts(void)
{
    try {
        std::lock_guard lock(currentMutex);
        auto *verdicts = static_cast<CDriveVerdictArray *>(std::calloc(1, sizeof(CDriveVerdictArray)));
        // Before any list, or after one without drives, the result is a valid object with a count
        // of 0, so null is left to mean failure.
        if (!verdicts || currentDrives.empty())
            return verdicts;
        verdicts->drives = static_cast<CDriveVerdict *>(std::calloc(currentDrives.size(), sizeof(CDriveVerdict)));
        if (!verdicts->drives) {
            std::free(verdicts);
            return nullptr;
        }
        // Set before the names are copied, so that freeVerdicts covers every drive if a copy fails
        // halfway.
        verdicts->count = static_cast<int32_t>(currentDrives.size());
        for (size_t i = 0; i < currentDrives.size(); ++i) {
            const auto &verdict = currentDrives[i].verdict;
            CDriveVerdict &out = verdicts->drives[i];
            out.verdict = verdictCode(verdict.assessment);
            if (!fillNames(out.failing, out.failingCount, verdict.failingNow)
                || !fillNames(out.failedInPast, out.failedInPastCount, verdict.failedInPast)) {
                freeVerdicts(verdicts);
                return nullptr;
            }
        }
        return verdicts;
    } catch (const std::exception &error) {
        std::cerr << "zovrek: reading the drives' verdicts failed: " << error.what() << '\n';
        return nullptr;
    }
}

void FreeDriveVerdicts(CDriveVerdictArray *verdicts)
{
    freeVerdicts(verdicts);
}

// Defined before GetDriveDetails, which also uses it to drop a half-filled result; texts not yet
// copied are null there.
void FreeDriveDetails(CDriveDetailsArray *details)
{
    if (!details)
        return;
    for (int32_t i = 0; details->drives && i < details->count; ++i) {
        std::free(details->drives[i].device);
        std::free(details->drives[i].firmware);
    }
    std::free(details->drives);
    std::free(details);
}

CDriveDetailsArray *GetDriveDetails(void)
{
    try {
        std::lock_guard lock(currentMutex);
        auto *details = static_cast<CDriveDetailsArray *>(std::calloc(1, sizeof(CDriveDetailsArray)));
        // Returns null if the allocation failed, else an object with a count of 0 when the list is
        // empty.
        if (!details || currentDrives.empty())
            return details;
        details->drives = static_cast<CDriveDetails *>(std::calloc(currentDrives.size(), sizeof(CDriveDetails)));
        if (!details->drives) {
            std::free(details);
            return nullptr;
        }
        details->count = static_cast<int32_t>(currentDrives.size());
        for (size_t i = 0; i < currentDrives.size(); ++i) {
            const DriveReading &drive = currentDrives[i];
            CDriveDetails &out = details->drives[i];
            out.device = copyText(drive.kernelName);
            out.firmware = copyText(drive.firmware);
            // Checked for each drive, so a returned entry never has a null text; an unknown name
            // or firmware is "".
            if (!out.device || !out.firmware) {
                FreeDriveDetails(details);
                return nullptr;
            }
            out.sizeBytes = drive.sizeBytes;
            // Anything other than Nvme or Ata becomes ZOVREK_PROTOCOL_OTHER, including a value
            // added to DriveProtocol later.
            out.protocol = drive.protocol == zovrek::native::DriveProtocol::Nvme ? ZOVREK_PROTOCOL_NVME
                : drive.protocol == zovrek::native::DriveProtocol::Ata           ? ZOVREK_PROTOCOL_ATA
                                                                                 : ZOVREK_PROTOCOL_OTHER;
        }
        return details;
    } catch (const std::exception &error) {
        std::cerr << "zovrek: reading the drives' details failed: " << error.what() << '\n';
        return nullptr;
    }
}
}
