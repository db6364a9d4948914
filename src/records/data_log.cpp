#include "data_log.h"

#include "data_folder.h"
#include "data_logger.h"
#include "event_log.h"
#include "logger.h"

#include <QDateTime>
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
    if (QFileInfo(path).absolutePath() == QFileInfo(dataLogPath()).absolutePath())
        makeDataFolder();
    else
        QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    if (!QFileInfo(path).isFile())
        throw DataLogError("cannot create " + path.toStdString() + ": " + file.errorString().toStdString());
}

// A log that cannot be read would fail every later run: it is kept beside the new one as
// "Datalog.json.damaged-<time>" for whoever wants to look at it, and the log begins anew.
Json keepDamaged(const QString &path, const std::string &reason)
{
    const QString aside = path + QStringLiteral(".damaged-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmsszzz"));
    if (!QFile::rename(path, aside))
        throw DataLogError("cannot read " + path.toStdString() + " (" + reason + ") nor move it aside");
    const QString line = QStringLiteral("%1 could not be read (%2); kept as %3 and begun anew")
                             .arg(QFileInfo(path).fileName(), QString::fromStdString(reason).simplified(),
                                 QFileInfo(aside).fileName());
    Logger::log(line);
    appendEvent(line);
    return Json::object();
}

// An empty text stands for an empty object. `begunAnew` tells that a damaged log was kept aside,
// so that the new one is written even when no entry changes it.
Json readStoredLog(const QString &path, bool &begunAnew)
{
    const auto beginAnew = [&](const std::string &reason) {
        begunAnew = true;
        return keepDamaged(path, reason);
    };
    // What a link points to is no log of ours: neither read nor moved, and never written.
    if (QFileInfo(path).isSymLink())
        throw DataLogError("cannot write " + path.toStdString() + ": it is a symbolic link, which is not followed");
    createIfMissing(path);
    const std::optional<std::string> text = readUtf8File(path);
    if (!text) {
        if (QFile(path).open(QIODevice::ReadOnly))
            return beginAnew("it is not UTF-8 text");
        throw DataLogError("cannot read " + path.toStdString());
    }
    if (text->empty())
        return Json::object();
    Json stored;
    try {
        stored = parseJson(*text);
    } catch (const RecordsError &error) {
        return beginAnew(error.what());
    }
    if (!stored.is_object())
        return beginAnew("it does not hold a JSON object");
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
    bool begunAnew = false;
    Json stored = readStoredLog(path, begunAnew);
    // A stored entry that a fresh one would replace and that is no object: the log is damaged.
    for (const Json &entry : snapshot.entries) {
        if (!entry.is_object() || entry.size() != 1)
            continue;
        const auto place = stored.find(entry.begin().key());
        if (place != stored.end() && !place->is_object()) {
            stored = keepDamaged(path, "the stored entry \"" + entry.begin().key() + "\" is not an object");
            begunAnew = true;
            break;
        }
    }
    MergeResult result;
    result.written = mergeEntries(stored, snapshot.entries) || begunAnew;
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

void saveDataLogToFile(bool navigate, const std::function<void()> &place)
{
    if (navigate && place)
        place();
    mergeDataLog(dataLogPath());
}

} // namespace records
