#include "data_log.h"

#include "state/api.h"
#include "data_folder.h"
#include "data_logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace records {
namespace {

const Json &memberOrNull(const Json &object, const char *key)
{
    static const Json null;
    const auto member = object.find(key);
    return member == object.end() ? null : *member;
}

bool sameSummary(const Json &stored, const Json &fresh)
{
    for (const char *key : { "driveHealth", "driveRemainingCapacity", "driveName" }) {
        if (memberOrNull(stored, key) != memberOrNull(fresh, key))
            return false;
    }
    return true;
}

// Makes an empty file when there is none. Only the system's create-if-new is safe: the window
// and a scheduled collect may both get here, and opening for writing after finding no file
// would empty a log that the other made in between (nor is a planted link followed).
void createIfMissing(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return;
    if (!QFileInfo(path).isFile())
        throw DataLogError("cannot create " + path.toStdString() + ": " + file.errorString().toStdString());
}

// An empty text stands for an empty object.
Json readStoredLog(const QString &path)
{
    createIfMissing(path);
    const std::optional<std::string> text = readUtf8File(path);
    if (!text)
        throw DataLogError("cannot read " + path.toStdString() + " as UTF-8 text");
    if (text->empty())
        return Json::object();
    Json stored;
    try {
        stored = parseJson(*text);
    } catch (const RecordsError &error) {
        throw DataLogError(error.what());
    }
    if (!stored.is_object())
        throw DataLogError(path.toStdString() + " does not hold a JSON object");
    return stored;
}

} // namespace

bool mergeEntries(Json &stored, const std::vector<Json> &entries)
{
    bool changed = false;
    for (const Json &entry : entries) {
        if (!entry.is_object() || entry.size() != 1 || !entry.begin().value().is_object())
            throw DataLogError("a drive-data log entry is not a one-member object holding an object: " + entry.dump());
        const std::string &key = entry.begin().key();
        const Json &fresh = entry.begin().value();
        const auto place = stored.find(key);
        if (place == stored.end()) {
            stored[key] = fresh;
            changed = true;
            continue;
        }
        if (!place->is_object())
            throw DataLogError("the stored entry \"" + key + "\" is not an object");
        if (!sameSummary(*place, fresh)) {
            *place = fresh;
            changed = true;
        }
    }
    return changed;
}

MergeResult mergeDataLog(const QString &path, const FileWriter &write)
{
    const DataLogger::Snapshot snapshot = DataLogger::snapshot();
    Json stored = readStoredLog(path);
    MergeResult result;
    result.written = mergeEntries(stored, snapshot.entries);
    if (result.written) {
        try {
            write(path, jsonText(stored));
        } catch (const DataLogError &) {
            throw;
        } catch (const RecordsError &error) {
            throw DataLogError(error.what());
        }
    }
    DataLogger::dropThrough(snapshot.lastMark);
    result.merged = snapshot.entries.size();
    return result;
}

} // namespace records

void Api::saveDataLogToFile(bool navigate, const std::function<void()> &place)
{
    if (navigate && place)
        place();
    records::mergeDataLog(records::dataLogPath());
}
