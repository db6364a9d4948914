// The local records in a data folder of their own (one temporary PROGRAMDATA per process).
// The first byte picks what the rest is:
// 0: Zovrek.json, then every profile operation: each throws only ProfileError, a refusal
//    before writing leaves the file as it was, and what one writes reads back with its values;
// 1: Datalog.json and the entries logged before a merge: the merge throws only DataLogError,
//    what it writes reads back holding every merged key, and only merged entries leave DataLogger;
// 2: JSON text for the records' reader and writer: what is written parses back to the same value;
// 3: a drive description and one attribute for the start-up drive pass, which never throws.
#include "fuzz_support.h"
#include "records/data_folder.h"
#include "records/data_log.h"
#include "records/data_logger.h"
#include "records/json_file.h"
#include "records/logger.h"
#include "records/profile.h"
#include "records/startup_drive_pass.h"
#include "state/api.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>

using records::Json;

namespace {

// One folder serves all inputs of the process, so files left by one run are still there in the
// next. That is why profileOperations and mergeIntoDataLog write their file first and
// startupDrivePass removes the data log.
QTemporaryDir *programData = nullptr;

// The file is closed on return, so the bytes are in place before the code under test opens the
// path.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    fuzz::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
        "the fuzz target can write its data folder");
}

// A missing file gives nullopt, which equals no QByteArray, so a comparison with the original
// bytes tells a deleted file from an empty one.
std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// A failure to read or parse aborts, so callers either get a parsed value or do not get control
// back.
Json readBack(const QString &path)
{
    const std::optional<std::string> text = records::readUtf8File(path);
    fuzz::require(text.has_value(), "a written record reads back as UTF-8", path.toStdString());
    Json value;
    try {
        value = records::parseJson(*text);
    } catch (const std::exception &error) {
        fuzz::fail("a written record parses back", error.what());
    }
    return value;
}

// A lone surrogate has no UTF-8 form and is replaced here, so expected values are compared in a
// form that a file can hold.
std::string utf8(const QString &text)
{
    return text.toStdString();
}

// An operation on the profile written fresh from `original`; `check` looks at what it wrote.
template <typename Operation, typename Check>
void onProfile(const QByteArray &original, std::string_view name, Operation operation, Check check)
{
    // The original bytes are put back before each operation, so none of them sees what the one
    // before it wrote.
    const QString path = records::profilePath();
    writeFile(path, original);
    try {
        operation();
    } catch (const records::ProfileError &error) {
        // WriteFailed is left out because the failure then came during the writing; the other
        // reasons mean a refusal before it, and the file must still hold the original bytes.
        if (error.reason() != records::ProfileError::Reason::WriteFailed)
            fuzz::require(readFile(path) == original, "a refused profile operation leaves the file as it was", name);
        return;
    } catch (...) {
        fuzz::fail("a profile operation throws only ProfileError", name);
    }
    const Json profile = readBack(path);
    // The order of the tests matters: profile is const, and subscripting a const object with a
    // missing key is undefined.
    fuzz::require(profile.is_object() && profile.contains("data") && profile["data"].is_object(),
        "a written profile holds its data object", name);
    check(profile["data"]);
}

void requireMember(const Json &data, const char *key, const QString &value)
{
    fuzz::require(data.contains(key) && data[key] == utf8(value), "a written member reads back", key);
}

// Any UTF-16 text, lone surrogates included: what a text field of a page can hold.
QString anyText(FuzzedDataProvider &input)
{
    QString text;
    // An exhausted input gives length 0, so the empty text is tried as well.
    const size_t length = input.ConsumeIntegralInRange<size_t>(0, 12);
    for (size_t i = 0; i < length; ++i)
        text.append(QChar(input.ConsumeIntegral<char16_t>()));
    return text;
}

void profileOperations(FuzzedDataProvider &input)
{
    // Has to be taken before the profile bytes, which use up the rest of the input.
    const QString value = anyText(input);
    const QByteArray original = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());
    const QString path = records::profilePath();

    writeFile(path, original);
    // The two readers must cope with any file content, so here not even a ProfileError is
    // accepted.
    fuzz::noException("readDataFromFile and readProfileEmail", [] {
        Api api;
        records::readDataFromFile(api);
        records::readProfileEmail(api);
    });
    fuzz::require(readFile(path) == original, "reading the profile leaves it as it was");
    // The answer itself is not checked, just that a refusal comes as ProfileError.
    try {
        records::profileHasDataObject();
    } catch (const records::ProfileError &) {
    } catch (...) {
        fuzz::fail("profileHasDataObject throws only ProfileError");
    }

    onProfile(
        original, "storeMachineKey", [&] { records::storeMachineKey(value); },
        [&](const Json &data) { requireMember(data, "wkey", value); });

    // This object also lends its phone number to the updateContactDetails step below.
    Api api;
    api.userEmail = value;
    api.phoneNumber = QStringLiteral("+1 555 0100");
    api.talmiraTag = QStringLiteral("T\"1\\");
    onProfile(
        original, "storeRegistration", [&] { records::storeRegistration(api); },
        [&](const Json &data) {
            requireMember(data, "user_email", value);
            requireMember(data, "phone_number", api.phoneNumber);
            requireMember(data, "talmiraTag", api.talmiraTag);
        });

    Api contact;
    onProfile(
        original, "updateContactDetails",
        [&] { records::updateContactDetails(contact, api.phoneNumber, value, value); },
        [&](const Json &data) {
            requireMember(data, "user_email", value);
            requireMember(data, "talmiraTag", value);
            Api reader;
            records::readProfileEmail(reader);
            // The comparison is with the address that contact holds after the update, not with
            // value: a lone surrogate in value cannot survive the way through UTF-8.
            fuzz::require(reader.userEmail == contact.userEmail, "the stored address reads back as it was taken");
        });

    // Describes one drive, so each list that is filled gets exactly one entry.
    Api drives;
    drives.driveCapacities = { QStringLiteral("500") };
    drives.driveLetters = { value };
    drives.driveFreeSpaces = { QStringLiteral("100") };
    drives.driveTypes = { QStringLiteral("SSD") };
    // The fields are filled by position and are all texts, so a change of their order in
    // ProfileHardware would still compile and mix them up. The last one is 16 * 1024^3 bytes and
    // must be stored as this text, not converted.
    const records::ProfileHardware hardware { value, value, QStringLiteral("Debian"), QString(),
        QStringLiteral("2400 MHz"), QStringLiteral("17179869184") };
    onProfile(
        original, "refreshProfile", [&] { records::refreshProfile(hardware, drives); },
        [&](const Json &data) {
            requireMember(data, "computerName", value);
            requireMember(data, "osDriveLetter", value);
            requireMember(data, "ramCapacity", hardware.ramBytesText);
            fuzz::require(data["active"] == 1, "the refreshed profile is active");
        });
}

void mergeIntoDataLog(FuzzedDataProvider &input)
{
    // ConsumeRandomLengthString ends early at a backslash followed by another character than a
    // backslash, which lets an input choose where the file ends and the logged entries begin.
    const QByteArray original = QByteArray::fromStdString(input.ConsumeRandomLengthString(4096));
    std::vector<Json> entries;
    // With exceptions turned off, broken JSON gives a discarded value. Neither branch below takes
    // it, so the merge then runs with no entries.
    const Json logged = Json::parse(input.ConsumeRemainingBytesAsString(), nullptr, false);
    // An array is spread out: [{"a":{}},{"b":{}}] logs two entries. Any other value, a bare number
    // included, is logged as one, so the merge also meets entries that are not objects.
    if (logged.is_array()) {
        for (const Json &entry : logged)
            entries.push_back(entry);
    } else if (!logged.is_discarded()) {
        entries.push_back(logged);
    }

    const QString path = records::dataLogPath();
    writeFile(path, original);
    // DataLogger keeps its messages for the whole process, and entries left from the previous
    // input would break the comparisons below.
    records::DataLogger::clearMessages();
    for (const Json &entry : entries)
        records::DataLogger::log(entry);

    records::MergeResult result;
    try {
        result = records::mergeDataLog(path);
    } catch (const records::DataLogError &) {
        // Order and number must match too, so a merge that fails halfway may not have taken out
        // the entries it had already handled.
        fuzz::require(records::DataLogger::messages() == entries, "a failed merge keeps every entry for the next one");
        return;
    } catch (...) {
        fuzz::fail("mergeDataLog throws only DataLogError");
    }
    fuzz::require(result.merged == entries.size() && records::DataLogger::messages().empty(),
        "a merge takes every entry it merged out of DataLogger");
    // Happens for example when there was nothing to merge; the file need not be valid JSON then,
    // so it is compared as bytes and not parsed.
    if (!result.written) {
        fuzz::require(readFile(path) == original, "a merge that changes nothing leaves the file as it was");
        return;
    }
    const Json stored = readBack(path);
    fuzz::require(stored.is_object(), "the merged log is an object");
    for (const Json &entry : entries) {
        // Just the first key of an entry is looked up, and an object must be stored under it. The
        // contents are not compared.
        const auto place = stored.find(entry.begin().key());
        fuzz::require(place != stored.end() && place->is_object(), "a merged key is stored", entry.begin().key());
    }
}

// Takes text through parser, writer, file and parser again. The two values are compared, not the
// texts, since spacing and number notation may differ.
void writeAndReadJson(const std::string &text)
{
    Json value;
    try {
        value = records::parseJson(text);
    } catch (const records::RecordsError &) {
        return;
    } catch (...) {
        fuzz::fail("parseJson throws only RecordsError");
    }
    QByteArray written;
    try {
        // Whatever the parser let through must be writable, so the error that was a normal refusal
        // above counts as a broken property here.
        written = records::jsonText(value);
    } catch (const records::RecordsError &error) {
        fuzz::fail("a parsed value can be written", error.what());
    }
    // The profile's path serves as a scratch file. profileOperations writes it afresh before
    // reading, so what stays here does not reach its checks.
    const QString path = records::profilePath();
    fuzz::noException("writeFileAtomically", [&] { records::writeFileAtomically(path, written); });
    fuzz::require(readBack(path) == value, "a written value parses back to itself");
}

void startupDrivePass(FuzzedDataProvider &input)
{
    DriveData drive;
    // The attribute lists belong together by position, so each gets exactly one entry for the
    // single attribute.
    drive.attributeNames = { QStringLiteral("Temperature") };
    drive.ids = { 194 };
    // Covers the full int range, negative values included, far beyond what a drive would report.
    drive.values = { input.ConsumeIntegral<int>() };
    drive.worstValues = { input.ConsumeIntegral<int>() };
    drive.thresholds = { 0 };
    drive.rawValues = { QString::fromStdString(input.ConsumeRandomLengthString(20)) };
    // Comes last because it takes all remaining bytes; the raw value above is limited to 20 of
    // them.
    drive.description = QString::fromStdString(input.ConsumeRemainingBytesAsString());

    // Other inputs leave a data log and logged entries behind; without this clearing the result
    // would depend on the inputs that ran before.
    QFile::remove(records::dataLogPath());
    records::DataLogger::clearMessages();
    records::Logger::clearForTesting();
    Api api;
    fuzz::noException(
        "buildSpecificAttributeDisplays", [&] { records::buildSpecificAttributeDisplays({ drive }, api); });
    // A description may be refused, which leaves no drive key, and the pass may write no log.
    // Neither is an error, so the check covers just a log that exists after a drive was recorded.
    if (!api.driveKeys.isEmpty() && QFile::exists(records::dataLogPath()))
        fuzz::require(readBack(records::dataLogPath()).is_object(), "the pass leaves an object in the data log");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    programData = new QTemporaryDir;
    fuzz::require(programData->isValid(), "a temporary folder for the records");
    // Deleting the object removes the folder. A broken property ends in abort, which skips atexit
    // handlers, so the folder of a failed run stays on disk.
    std::atexit([] { delete programData; });
    // Must come before makeDataFolder and any records path is asked for, or the records would not
    // go to the temporary folder.
    qputenv("PROGRAMDATA", programData->path().toUtf8());
    fuzz::require(records::makeDataFolder(), "the data folder can be made");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    FuzzedDataProvider input(data + 1, size - 1);
    // The remainder picks the case, so a first byte of 6 selects case 2, the JSON round trip.
    switch (data[0] % 4) {
    case 0:
        profileOperations(input);
        break;
    case 1:
        mergeIntoDataLog(input);
        break;
    case 2:
        writeAndReadJson(input.ConsumeRemainingBytesAsString());
        break;
    default:
        startupDrivePass(input);
        break;
    }
    return 0;
}
