/*
 * Settles the machine key, stores it in the profile and returns the profile read back from disk.
 * The folder is made first because newOrOldWKey writes the key file into it.
 */
#include "drive_info_saver.h"

#include "computer_info_getter.h"
#include "platform/platform.h"
#include "records/data_folder.h"
#include "records/profile.h"

#include <QDir>

QCoro::Task<records::Json> DriveInfoSaver::digup()
{
    records::makeDataFolder();
    const QString key = co_await ComputerInfoGetter::newOrOldWKey();
    try {
        records::storeMachineKey(key);
        co_return records::parseJson(records::readUtf8File(records::profilePath()).value_or(std::string()));
    } catch (const records::ProfileError &error) {
        // Other profile errors end in the error object below.
        if (error.reason() == records::ProfileError::Reason::NotAnObject)
            throw;
    }
    co_return records::Json { { "error",
        "There was an error getting the data from the old files, or they don't exist." } };
}
