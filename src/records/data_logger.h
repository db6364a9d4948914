#pragma once

#include "json_file.h"

#include <QtGlobal>
#include <vector>

namespace records {

// The process-wide list of drive-data log entries waiting for the next merge. An entry
// is a one-member object: the entry key and, as its value, the entry object.
class DataLogger {
public:
    // Appends the entry and prints it to the console.
    static void log(Json entry);
    static void clearMessages();
    static std::vector<Json> messages();

    // What a merge works on: the entries so far and the mark of the last of them, so
    // that the merge can drop exactly those and keep any entry logged while it wrote.
    struct Snapshot {
        std::vector<Json> entries;
        quint64 lastMark = 0;
    };
    static Snapshot snapshot();
    static void dropThrough(quint64 lastMark);
};

} // namespace records
