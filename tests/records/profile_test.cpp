/*
 * Checks how Zovrek.json is created, refreshed, updated and read back. Hardware data and the first
 * drive in `Api` go into its "data" object, and registration details travel both ways between
 * `Api` and the file. A refresh makes a new profile when there is none or the text is unusable,
 * whereas the other writers need a readable object with "data" inside. Writers report failure as a
 * `ProfileError` with a reason and leave the file and the contact details in `Api` as they were.
 * The functions that read into `Api` fall back to fixed results instead.
 */
#include "records/data_folder.h"
#include "records/json_file.h"
#include "records/profile.h"
#include "records_fixture.h"
#include "state/api.h"

#include <cstring>
#include <functional>

using records::Json;
using records::ProfileError;
using Reason = records::ProfileError::Reason;

namespace {

// The members are spelled out instead of generated, so a change of name, order or layout in the
// default profile shows up as a difference.
const char *const defaultProfileText = R"({
  "success": true,
  "data": {
    "user_login": "",
    "user_nicename": "",
    "user_registered": "",
    "user_status": "",
    "display_name": "",
    "user_id": "",
    "battery_id": "",
    "id_computer": "",
    "wkey": "",
    "computerName": "",
    "active": "",
    "dateCreated": "",
    "cpu": "",
    "hddCapacity": "",
    "os": "",
    "buildVersion": "",
    "cpuSpeed": "",
    "ramCapacity": "",
    "user_email": "",
    "talmiraTag": "",
    "phone_number": "",
    "totalCapacity": "",
    "freeSpace": "",
    "driveType": "",
    "osDriveLetter": ""
  }
})";

// The result of `hardware()` and `apiWithDrives()` on the default profile. The first drive's
// capacity, 476, fills both "hddCapacity" and "totalCapacity", the second drive leaves no trace,
// and "active" is a number while the other members of "data" are strings.
const char *const refreshedProfileText = R"({
  "success": true,
  "data": {
    "user_login": "",
    "user_nicename": "",
    "user_registered": "",
    "user_status": "",
    "display_name": "",
    "user_id": "",
    "battery_id": "",
    "id_computer": "",
    "wkey": "",
    "computerName": "DESK-Ö1",
    "active": 1,
    "dateCreated": "2026-12-13 23:54:56.123",
    "cpu": "Intel(R) Core(TM) i7-10700 \"K\"",
    "hddCapacity": "476",
    "os": "Windows 11",
    "buildVersion": "23H2",
    "cpuSpeed": "2.90 GHz",
    "ramCapacity": "17179869184",
    "user_email": "",
    "talmiraTag": "",
    "phone_number": "",
    "totalCapacity": "476",
    "freeSpace": "100",
    "driveType": "Nvme SSD",
    "osDriveLetter": "C"
  }
})";

records::ProfileHardware hardware()
{
    // The processor name has blanks and a tab around it and quotes inside: the refresh must trim
    // the ends, and the writer must escape the quotes. The computer name checks that non-ASCII
    // text is stored as it is.
    return { QStringLiteral("DESK-Ö1"), QStringLiteral("  Intel(R) Core(TM) i7-10700 \"K\"\t "),
        QStringLiteral("Windows 11"), QStringLiteral("23H2"), QStringLiteral("2.90 GHz"),
        QStringLiteral("17179869184") };
}

// The four lists run in parallel: index 0 describes drive C and index 1 drive D. Their values
// differ throughout, so taking one from the wrong drive would show.
Api apiWithDrives()
{
    Api api;
    api.driveCapacities = QStringList { "476", "931" };
    api.driveLetters = QStringList { "C", "D" };
    api.driveFreeSpaces = QStringList { "100", "800" };
    api.driveTypes = QStringList { "Nvme SSD", "HDD" };
    return api;
}

// Gives the member names of "data" in file order, which comparing `Json` members by name would not
// reveal. The text must be valid JSON with an object under "data".
std::vector<std::string> dataKeys(const QByteArray &text)
{
    const Json profile = Json::parse(text.toStdString());
    std::vector<std::string> keys;
    for (const auto &member : profile["data"].items())
        keys.push_back(member.key());
    return keys;
}

class Profile : public RecordsTest {
protected:
    QString profile() const { return file("Zovrek.json"); }
    // A missing file reads as JSON null, where empty text would stop the test with a parse error.
    Json readProfile() const { return Json::parse(readBytes(profile()).value_or("null").toStdString()); }
};

TEST_F(Profile, DefaultProfileIsWrittenInTheRecordLayout)
{
    EXPECT_EQ(records::jsonText(records::defaultProfile()).toStdString(), defaultProfileText);
}

TEST_F(Profile, RefreshCreatesTheProfileFromTheDefault)
{
    records::refreshProfile(hardware(), apiWithDrives());
    const std::optional<QByteArray> written = readBytes(profile());
    // Ends the test when no file was written, because the next line dereferences the value.
    ASSERT_TRUE(written);
    EXPECT_EQ(written->toStdString(), refreshedProfileText);
}

TEST_F(Profile, RefreshReplacesADamagedProfileByTheDefault)
{
    // The array is valid JSON but no profile, since the top level must be an object. In the
    // deepest case the two objects and 63 arrays make 65 levels, one more than the reader accepts.
    const std::pair<const char *, QByteArray> damaged[] = {
        { "empty", "" },
        { "malformed", "{\"success\": true, \"data\": {" },
        { "array", "[{\"data\": {\"user_email\": \"kept@example.com\"}}]" },
        { "invalid UTF-8", "{\"success\": true, \"data\": {\"user_email\": \"a\xff\"}}" },
        { "a string", "\"data\"" },
        { "nested deeper than 64 levels",
            "{\"success\":true,\"data\":{\"x\":" + QByteArray(63, '[') + QByteArray(63, ']') + "}}" },
    };
    for (const auto &[name, content] : damaged) {
        writeBytes(profile(), content);
        records::refreshProfile(hardware(), apiWithDrives());
        // An e-mail address that can still be read in the damaged text is carried over.
        std::string expected = refreshedProfileText;
        // Swaps just the empty e-mail member in the expected text; the rest must still match a
        // profile built from the default. The address with the invalid byte is not carried over,
        // so that case expects it empty.
        if (content.contains("kept@example.com"))
            expected.replace(expected.find("\"user_email\": \"\""), std::strlen("\"user_email\": \"\""),
                "\"user_email\": \"kept@example.com\"");
        EXPECT_EQ(readBytes(profile())->toStdString(), expected) << name;
    }
}

TEST_F(Profile, RefreshUpdatesInPlaceAndAppendsWhatTheFileLacks)
{
    // A profile in another order, with members the program does not know both inside "data" and
    // beside it, and without most of the usual ones.
    writeBytes(profile(),
        R"({"success":true,"data":{"id_computer":"77","freeSpace":"1","user_email":"a@b.c","custom":[1],)"
        R"("computerName":"OLD","active":0},"extra":"kept"})");
    setClock(QTime(8, 1, 2, 3), 4);
    records::refreshProfile(hardware(), apiWithDrives());

    const Json written = readProfile();
    // The first six keys keep their places from the file. The ten after them are appended in the
    // order the refresh sets them, which is not the order of the default profile. Members the
    // refresh has no value for, such as "user_login", are not added.
    const std::vector<std::string> expectedKeys { "id_computer", "freeSpace", "user_email", "custom", "computerName",
        "active", "cpu", "os", "buildVersion", "cpuSpeed", "ramCapacity", "hddCapacity", "osDriveLetter", "dateCreated",
        "totalCapacity", "driveType" };
    EXPECT_EQ(dataKeys(*readBytes(profile())), expectedKeys);
    EXPECT_EQ(written["data"]["id_computer"], "77");
    EXPECT_EQ(written["data"]["user_email"], "a@b.c");
    EXPECT_EQ(written["data"]["custom"], Json::array({ 1 }));
    EXPECT_EQ(written["data"]["freeSpace"], "100");
    EXPECT_EQ(written["data"]["active"], 1);
    // The comparison with 1 would also accept 1.0, so the type is checked separately.
    EXPECT_TRUE(written["data"]["active"].is_number_integer());
    // The clock was set to 08:01:02.003 plus 4 microseconds, hence .003004.
    EXPECT_EQ(written["data"]["dateCreated"], "2026-12-13 08:01:02.003004");
    EXPECT_EQ(written["extra"], "kept");
}

TEST_F(Profile, StoreRegistrationKeepsTheHardwareMembers)
{
    records::refreshProfile(hardware(), apiWithDrives());
    // A fresh `Api` without any drives: storing a registration must not need them, and must not
    // empty the hardware members in the file.
    Api api;
    api.userEmail = "anna@example.com";
    api.phoneNumber = "5551234567";
    api.talmiraTag = "TT-9";
    records::storeRegistration(api);

    const Json data = readProfile()["data"];
    EXPECT_EQ(data["user_email"], "anna@example.com");
    EXPECT_EQ(data["phone_number"], "5551234567");
    EXPECT_EQ(data["talmiraTag"], "TT-9");
    EXPECT_EQ(data["computerName"], "DESK-Ö1");
    // Still 25 members: the three values went into places that existed, and none was appended.
    EXPECT_EQ(data.size(), 25u);
}

TEST_F(Profile, UpdateContactDetailsWritesAndCopiesBackIntoApi)
{
    records::refreshProfile(hardware(), apiWithDrives());
    Api api;
    api.talmiraTag = "old";
    // The empty phone number is a value like the others. It is stored and copied back as empty,
    // not taken as a wish to keep the old number.
    records::updateContactDetails(api, "", "new@example.com", "TT-1");
    EXPECT_EQ(api.phoneNumber, "");
    EXPECT_EQ(api.userEmail, "new@example.com");
    EXPECT_EQ(api.talmiraTag, "TT-1");
    const Json data = readProfile()["data"];
    EXPECT_EQ(data["phone_number"], "");
    EXPECT_EQ(data["user_email"], "new@example.com");
    EXPECT_EQ(data["talmiraTag"], "TT-1");
}

TEST_F(Profile, StoreMachineKeySetsWkeyInPlace)
{
    records::refreshProfile(hardware(), apiWithDrives());
    EXPECT_TRUE(records::profileHasDataObject());
    records::storeMachineKey("ABCDE-12345");
    const std::vector<std::string> keys = dataKeys(*readBytes(profile()));
    // Index 8 is the place "wkey" has in the default profile, so the key was set there and not
    // added at the end.
    EXPECT_EQ(keys.at(8), "wkey");
    EXPECT_EQ(readProfile()["data"]["wkey"], "ABCDE-12345");
}

TEST_F(Profile, ProfileTestSeesTheFile)
{
    EXPECT_FALSE(records::profileExists());
    // An empty file already counts as an existing profile. Whether its content can be used is a
    // separate question, which `profileHasDataObject` answers.
    writeBytes(profile(), "");
    EXPECT_TRUE(records::profileExists());
}

// Each failing operation throws its reason and leaves the file (and `Api`) as it was.
struct FailureCase {
    const char *name;
    std::optional<QByteArray> content; // no value: no profile at all
    std::function<void(Api &)> operation;
    Reason reason;
};

TEST_F(Profile, FailuresLeaveTheFileAsItWas)
{
    const auto refresh = [](Api &api) { records::refreshProfile(hardware(), api); };
    // The pointer to a member selects which drive list is emptied, so one helper covers the four
    // lists. It clears the list in the `Api` of the running case, which the loop builds anew each
    // time.
    const auto refreshWithout = [](QStringList Api::*list) {
        return [list](Api &api) {
            (api.*list).clear();
            records::refreshProfile(hardware(), api);
        };
    };
    const auto store = [](Api &api) { records::storeRegistration(api); };
    const auto update = [](Api &api) { records::updateContactDetails(api, "5550000000", "x@y.z", "T"); };
    const auto machineKey = [](Api &) { records::storeMachineKey("K"); };
    const auto dataCheck = [](Api &) { records::profileHasDataObject(); };
    const QByteArray valid = R"({"success":true,"data":{"user_email":"a@b.c"}})";
    const QByteArray noData = R"({"success":true})";
    const QByteArray stringData = R"({"success":true,"data":"text"})";

    // Text that cannot be read gives `NotAnObject`, as does a missing profile, while a readable
    // object without an object under "data" gives `NoDataObject`. A refresh replaces unreadable
    // text, so its failures here are limited to a missing "data" object and an empty drive list.
    const FailureCase cases[] = {
        { "refresh, no data", noData, refresh, Reason::NoDataObject },
        { "refresh, data a string", stringData, refresh, Reason::NoDataObject },
        { "refresh, no capacity", valid, refreshWithout(&Api::driveCapacities), Reason::NoDrive },
        { "refresh, no letter", valid, refreshWithout(&Api::driveLetters), Reason::NoDrive },
        { "refresh, no free space", valid, refreshWithout(&Api::driveFreeSpaces), Reason::NoDrive },
        { "refresh, no type", valid, refreshWithout(&Api::driveTypes), Reason::NoDrive },
        { "refresh, no drive and no profile", std::nullopt, refreshWithout(&Api::driveTypes), Reason::NoDrive },
        { "registration, no profile", std::nullopt, store, Reason::NotAnObject },
        { "registration, malformed", "{\"data\":", store, Reason::NotAnObject },
        { "registration, data a string", stringData, store, Reason::NoDataObject },
        { "update, no profile", std::nullopt, update, Reason::NotAnObject },
        { "update, empty", "", update, Reason::NotAnObject },
        { "update, array", "[]", update, Reason::NotAnObject },
        { "update, no data", noData, update, Reason::NoDataObject },
        { "machine key, invalid UTF-8", "{\"data\":{\"wkey\":\"\xfe\"}}", machineKey, Reason::NotAnObject },
        { "machine key, no data", noData, machineKey, Reason::NoDataObject },
        { "data check, malformed", "not json", dataCheck, Reason::NotAnObject },
        { "data check, no profile", std::nullopt, dataCheck, Reason::NotAnObject },
    };
    for (const FailureCase &c : cases) {
        QFile::remove(profile());
        if (c.content)
            writeBytes(profile(), *c.content);
        Api api = apiWithDrives();
        api.userEmail = "before@example.com";
        api.phoneNumber = "before";
        api.talmiraTag = "before-tag";
        // Caught by hand, since `EXPECT_THROW` would check the type but not give access to the
        // reason.
        try {
            c.operation(api);
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const ProfileError &error) {
            EXPECT_EQ(error.reason(), c.reason) << c.name;
        }
        // For a case without a profile both sides are without a value: a refresh that finds no
        // drive must not leave a default profile behind.
        EXPECT_EQ(readBytes(profile()), c.content) << c.name;
        // The update is the case that matters most here: it copies its arguments into `Api`, and
        // may do so only once the file has been written.
        EXPECT_EQ(api.userEmail, "before@example.com") << c.name;
        EXPECT_EQ(api.phoneNumber, "before") << c.name;
        EXPECT_EQ(api.talmiraTag, "before-tag") << c.name;
    }
}

TEST_F(Profile, WriteFailureIsReported)
{
    // The base folder does not exist and the refresh does not make it, so the write fails after
    // the default profile was built in memory.
    qputenv("PROGRAMDATA", (m_programData.path() + "/no-such-folder").toUtf8());
    try {
        records::refreshProfile(hardware(), apiWithDrives());
        ADD_FAILURE() << "no failure";
    } catch (const ProfileError &error) {
        EXPECT_EQ(error.reason(), Reason::WriteFailed);
    }
    EXPECT_FALSE(QFile::exists(records::profilePath()));
}

TEST_F(Profile, DataCheckTellsWhetherDataIsAnObject)
{
    writeBytes(profile(), R"({"data":[]})");
    // An array under "data" gives false and no exception; the exception is kept for a profile that
    // cannot be read as an object. An empty object is enough for true.
    EXPECT_FALSE(records::profileHasDataObject());
    writeBytes(profile(), R"({"data":{}})");
    EXPECT_TRUE(records::profileHasDataObject());
}

// A profile and the four values `Api` must hold after reading it.
struct ReadCase {
    const char *name;
    std::optional<QByteArray> content;
    const char *email;
    const char *phone;
    const char *computerId;
    const char *tag;
};

TEST_F(Profile, ReadDataFromFileCopiesRegistrationOrEmptiesTheIdentifiers)
{
    // The e-mail decides: unless it is a string, the e-mail and phone number in `Api` stay as they
    // were, while the computer identifier and the tag are emptied. Once it is a string, the other
    // three are turned into text, so 5551234 becomes "5551234", 1.5 becomes "1.5", and a missing
    // member becomes the word "null".
    const ReadCase cases[] = {
        { "all members", R"({"data":{"user_email":"a@b.c","phone_number":"555","id_computer":"42","talmiraTag":"TT"}})",
            "a@b.c", "555", "42", "TT" },
        { "missing members read null", R"({"data":{"user_email":"a@b.c"}})", "a@b.c", "null", "null", "null" },
        { "numbers read as decimal text",
            R"({"data":{"user_email":"a@b.c","phone_number":5551234,"id_computer":7,"talmiraTag":1.5}})", "a@b.c",
            "5551234", "7", "1.5" },
        { "e-mail a number", R"({"data":{"user_email":5,"phone_number":"555","id_computer":"42","talmiraTag":"TT"}})",
            "old@x.y", "old-phone", "", "" },
        { "e-mail missing", R"({"data":{"phone_number":"555","id_computer":"42"}})", "old@x.y", "old-phone", "", "" },
        { "no data", R"({"success":true})", "old@x.y", "old-phone", "", "" },
        { "data not an object", R"({"data":["a@b.c"]})", "old@x.y", "old-phone", "", "" },
        { "malformed", "{\"data\":{", "old@x.y", "old-phone", "", "" },
        { "empty", "", "old@x.y", "old-phone", "", "" },
        { "invalid UTF-8", "{\"data\":{\"user_email\":\"a\xff\"}}", "old@x.y", "old-phone", "", "" },
        { "no profile", std::nullopt, "old@x.y", "old-phone", "", "" },
    };
    for (const ReadCase &c : cases) {
        QFile::remove(profile());
        if (c.content)
            writeBytes(profile(), *c.content);
        Api api;
        // Values found in none of the profiles, so that a kept, an emptied and a copied field can
        // be told apart.
        api.userEmail = "old@x.y";
        api.phoneNumber = "old-phone";
        api.computerId = "old-id";
        api.talmiraTag = "old-tag";
        records::readDataFromFile(api);
        EXPECT_EQ(api.userEmail, c.email) << c.name;
        EXPECT_EQ(api.phoneNumber, c.phone) << c.name;
        EXPECT_EQ(api.computerId, c.computerId) << c.name;
        EXPECT_EQ(api.talmiraTag, c.tag) << c.name;
        // Reading must not repair or create the profile, even when its text is damaged.
        EXPECT_EQ(readBytes(profile()), c.content) << c.name;
    }
}

TEST_F(Profile, ReadProfileEmailTakesOnlyAString)
{
    // An empty string is still a string and replaces the old address. A number, a missing member,
    // an unusable profile or none at all leaves the address alone, and the number is not turned
    // into text.
    const std::pair<std::optional<QByteArray>, const char *> cases[] = {
        { QByteArray(R"({"data":{"user_email":"new@x.y"}})"), "new@x.y" },
        { QByteArray(R"({"data":{"user_email":""}})"), "" },
        { QByteArray(R"({"data":{"user_email":12}})"), "old@x.y" },
        { QByteArray(R"({"data":{}})"), "old@x.y" },
        { QByteArray(R"({"data":"x"})"), "old@x.y" },
        { QByteArray("[]"), "old@x.y" },
        { std::nullopt, "old@x.y" },
    };
    for (const auto &[content, expected] : cases) {
        QFile::remove(profile());
        if (content)
            writeBytes(profile(), *content);
        Api api;
        api.userEmail = "old@x.y";
        records::readProfileEmail(api);
        EXPECT_EQ(api.userEmail, expected) << content.value_or("(no profile)").toStdString();
    }
}

} // namespace
