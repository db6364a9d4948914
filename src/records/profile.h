#pragma once

#include "json_file.h"

#include <QString>

struct Api;

// The profile, Zovrek.json in the data folder: {"success": true, "data": {...}}. Each
// operation reads the whole file, changes members of "data" and writes the whole object
// back atomically. The reads that copy registration members into `Api`
// (`readDataFromFile` and `readProfileEmail`) absorb every failure; the others
// throw ProfileError and then leave the file as it was, unless the reason is WriteFailed.
namespace records {

class ProfileError : public RecordsError {
public:
    enum class Reason {
        NotAnObject, // missing, unreadable, malformed, or not a JSON object
        NoDataObject, // "data" missing or not an object
        NoDrive, // the refresh found no recorded drive in `Api`
        WriteFailed,
    };
    ProfileError(Reason reason, const std::string &message)
        : RecordsError(message)
        , m_reason(reason)
    {
    }
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

// The hardware facts that the profile refresh stores, as the hardware-information step
// gathered them.
struct ProfileHardware {
    QString computerName;
    QString cpuName;
    QString windowsName;
    QString windowsRelease;
    QString cpuSpeed;
    QString ramBytesText;
};

// The parsed built-in default: "success" true and the 25 members of "data", all "".
Json defaultProfile();

// The profile test of the start-up: whether the file exists.
bool profileExists();

// The last step of `Startup.loadHardwareInfo`: a missing, unreadable, malformed or
// non-object profile is replaced by the default; the thirteen hardware members are set
// in their order and the first drive's members come from `api`'s per-drive lists.
// Throws NoDataObject, NoDrive (an empty list) or WriteFailed; nothing is written on the
// first two.
void refreshProfile(const ProfileHardware &hardware, const Api &api);

// The second half of `Startup.makeJsonFileAndFillin`, after the refresh: stores
// "user_email", "phone_number" and "talmiraTag" from `api`. Throws NotAnObject,
// NoDataObject or WriteFailed.
void storeRegistration(const Api &api);

// `Api.readDataFromFile`: copies "data"."user_email", "phone_number", "id_computer" and
// "talmiraTag" into `api`. Never throws: on any failure `api.computerId` and `api.talmiraTag`
// are emptied and the e-mail address and phone number keep what they held.
void readDataFromFile(Api &api);

// The profile step of `Startup.preSignInStartup`: sets `api.userEmail` when
// "data"."user_email" is a string; any failure leaves it as it was.
void readProfileEmail(Api &api);

// The profile step of `Startup.saveComputerfirstTime`: whether "data" is an object, so
// the machine key can be stored. Throws NotAnObject.
bool profileHasDataObject();

// The profile step of `DriveInfoSaver.digup`: sets "data"."wkey". NotAnObject fails
// digup; NoDataObject and WriteFailed are the failures digup answers with its error
// object.
void storeMachineKey(const QString &key);

// The sign-in page's profile update: sets "phone_number", "user_email" and "talmiraTag",
// copies them back into `api`, then writes. Throws NotAnObject or NoDataObject before
// anything changes (nothing written, `api` untouched), WriteFailed after `api` took the
// values.
void updateContactDetails(Api &api, const QString &phoneNumber, const QString &email, const QString &talmiraTag);

} // namespace records
