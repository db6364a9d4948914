#pragma once

#include "json_file.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

// The drive-data log, Datalog.json: one stored entry per key ("driveNumber0",
// "batteryData"), in the order the keys were first stored. `saveDataLogToFile`
// merges the entries of DataLogger into it; with `navigate` true it first calls `place`,
// which shows a fresh main page at the signed-in application's place. It throws
// DataLogError when the file cannot be created, read or parsed, holds something that is
// not an object where an object belongs, or cannot be written; the entries then stay in
// DataLogger for the next merge.
namespace records {

class DataLogError : public RecordsError {
public:
    using RecordsError::RecordsError;
};

// Merges `entries` into `stored` (a JSON object): a new key goes to the end; a stored
// entry is replaced in place when "driveHealth", "driveRemainingCapacity" or
// "driveName" differs as a JSON value (100 equals 100.0, a missing member is null),
// otherwise it keeps its older "dOLC". Returns whether anything was added or replaced.
// Throws DataLogError for an entry that is not a one-member object holding an object,
// or a stored entry under a merged key that is not an object.
bool mergeEntries(Json &stored, const std::vector<Json> &entries);

struct MergeResult {
    std::size_t merged = 0; // entries taken out of DataLogger
    bool written = false; // false when nothing changed: the file was not touched
};

using FileWriter = std::function<void(const QString &path, const QByteArray &bytes)>;

// One merge of DataLogger's entries into the file at `path`, made with its folder when
// missing. Only the merged entries leave DataLogger: one logged while the file was being
// written waits for the next merge. Throws DataLogError.
MergeResult mergeDataLog(const QString &path, const FileWriter &write = writeFileAtomically);

// `Api.saveDataLogToFile`: with `navigate` true calls `place` first, then merges DataLogger's
// entries into the data folder's Datalog.json (mergeDataLog). Throws DataLogError.
void saveDataLogToFile(bool navigate, const std::function<void()> &place = {});

} // namespace records
