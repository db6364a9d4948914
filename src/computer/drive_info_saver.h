#pragma once

#include "records/json_file.h"

#include <QCoro/QCoroTask>

class DriveInfoSaver {
public:
    // Makes the data folder, settles the machine key and stores it as "data"."wkey" of the
    // profile. Completes with the profile as written, or with {"error": ...} when "data"
    // is not an object or the write fails; throws when the profile is not a JSON object
    // or the key cannot be written at all.
    static QCoro::Task<records::Json> digup();
};
