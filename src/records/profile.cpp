#include "profile.h"

#include "data_folder.h"
#include "logger.h"
#include "state/api.h"
#include "timestamp.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace records {
namespace {

// "buildVersion" is spelled twice on purpose, as the program has always written it: the
// parser keeps the member at its first place with the later (equally empty) value.
constexpr const char *defaultProfileText
    = R"({"success":true,"data":{"user_login":"","user_nicename":"","user_registered":"","user_status":"",)"
      R"("display_name":"","user_id":"","battery_id":"","id_computer":"","wkey":"","computerName":"",)"
      R"("active":"","dateCreated":"","cpu":"","hddCapacity":"","os":"","buildVersion":"","cpuSpeed":"",)"
      R"("ramCapacity":"","buildVersion":"","user_email":"","talmiraTag":"","phone_number":"",)"
      R"("totalCapacity":"","freeSpace":"","driveType":"","osDriveLetter":""}})";

std::string utf8(const QString &text)
{
    return text.toStdString();
}

QString fromUtf8(const std::string &text)
{
    return QString::fromStdString(text);
}

// A failed read counts as the empty text, which then fails to parse.
std::optional<Json> readProfile()
{
    try {
        Json profile = parseJson(readUtf8File(profilePath()).value_or(std::string()));
        if (profile.is_object())
            return profile;
    } catch (const RecordsError &) {
    }
    return std::nullopt;
}

Json readProfileObject()
{
    std::optional<Json> profile = readProfile();
    if (!profile)
        throw ProfileError(ProfileError::Reason::NotAnObject,
            "the profile " + utf8(profilePath()) + " is missing or not a JSON object");
    return *std::move(profile);
}

Json &dataObject(Json &profile)
{
    const auto data = profile.find("data");
    if (data == profile.end() || !data->is_object())
        throw ProfileError(ProfileError::Reason::NoDataObject, "the profile has no \"data\" object");
    return *data;
}

void writeProfile(const Json &profile)
{
    try {
        writeFileAtomically(profilePath(), jsonText(profile));
    } catch (const RecordsError &error) {
        throw ProfileError(ProfileError::Reason::WriteFailed, error.what());
    }
}

// The text form of a member: a missing member reads "null", a number its decimal text.
QString textForm(const Json &data, const char *key)
{
    const auto member = data.find(key);
    if (member == data.end())
        return QStringLiteral("null");
    if (member->is_string())
        return fromUtf8(member->get<std::string>());
    return fromUtf8(member->dump());
}

// A member's string value found in text that no longer parses as a whole (a truncated
// or garbled profile); nothing when it cannot be found or its escapes do not read.
std::optional<std::string> stringMemberInText(const std::string &text, const char *key)
{
    const QRegularExpression pattern(QStringLiteral("\"%1\"\\s*:\\s*(\"(?:[^\"\\\\]|\\\\.)*\")")
                                         .arg(QRegularExpression::escape(QString::fromLatin1(key))));
    const QRegularExpressionMatch match = pattern.match(QString::fromStdString(text));
    if (!match.hasMatch())
        return std::nullopt;
    try {
        const Json value = Json::parse(match.captured(1).toStdString());
        if (value.is_string())
            return value.get<std::string>();
    } catch (const Json::exception &) {
    }
    return std::nullopt;
}

// The profile a refresh starts from. A file that exists but cannot be read as an object is
// never overwritten in place: it is kept beside as Zovrek.json.damaged-<time>, and the e-mail
// address and phone number the user gave are carried into the fresh default when readable.
Json profileToRefresh()
{
    if (std::optional<Json> profile = readProfile())
        return *std::move(profile);
    Json fresh = defaultProfile();
    const QString path = profilePath();
    if (!QFileInfo::exists(path))
        return fresh;

    // Text that is not valid UTF-8 gives nothing to carry over: a value read from it could be
    // another than the user gave.
    const std::string text = readUtf8File(path).value_or(std::string());
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString keptPath = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(keptPath); ++n)
        keptPath = path + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::copy(path, keptPath))
        throw ProfileError(ProfileError::Reason::WriteFailed,
            "the profile " + utf8(path) + " cannot be read and cannot be kept as " + utf8(keptPath));
    Logger::log(QStringLiteral("The profile %1 could not be read; it was kept as %2 and a new one was written.")
                    .arg(path, keptPath));
    for (const char *key : { "user_email", "phone_number" }) {
        if (const std::optional<std::string> value = stringMemberInText(text, key))
            fresh["data"][key] = *value;
    }
    return fresh;
}

} // namespace

Json defaultProfile()
{
    return Json::parse(defaultProfileText);
}

bool profileExists()
{
    return QFileInfo::exists(profilePath());
}

void refreshProfile(const ProfileHardware &hardware, const Api &api)
{
    if (api.driveCapacities.isEmpty() || api.driveLetters.isEmpty() || api.driveFreeSpaces.isEmpty()
        || api.driveTypes.isEmpty())
        throw ProfileError(ProfileError::Reason::NoDrive, "no drive was recorded, so the profile was not refreshed");
    Json profile = profileToRefresh();
    Json &data = dataObject(profile);

    data["computerName"] = utf8(hardware.computerName);
    data["cpu"] = utf8(hardware.cpuName.trimmed());
    data["os"] = utf8(hardware.windowsName);
    data["buildVersion"] = utf8(hardware.windowsRelease);
    data["cpuSpeed"] = utf8(hardware.cpuSpeed);
    data["ramCapacity"] = utf8(hardware.ramBytesText);
    data["hddCapacity"] = utf8(api.driveCapacities.first());
    data["osDriveLetter"] = utf8(api.driveLetters.first());
    data["active"] = 1;
    data["dateCreated"] = utf8(currentTimestamp());
    data["totalCapacity"] = utf8(api.driveCapacities.first());
    data["freeSpace"] = utf8(api.driveFreeSpaces.first());
    data["driveType"] = utf8(api.driveTypes.first());
    writeProfile(profile);
}

void storeRegistration(const Api &api)
{
    Json profile = readProfileObject();
    Json &data = dataObject(profile);
    data["user_email"] = utf8(api.userEmail);
    data["phone_number"] = utf8(api.phoneNumber);
    data["talmiraTag"] = utf8(api.talmiraTag);
    writeProfile(profile);
}

void readProfileEmail(Api &api)
{
    const std::optional<Json> profile = readProfile();
    if (!profile)
        return;
    const auto data = profile->find("data");
    if (data == profile->end() || !data->is_object())
        return;
    const auto email = data->find("user_email");
    if (email != data->end() && email->is_string())
        api.userEmail = fromUtf8(email->get<std::string>());
}

bool profileHasDataObject()
{
    const Json profile = readProfileObject();
    const auto data = profile.find("data");
    return data != profile.end() && data->is_object();
}

void storeMachineKey(const QString &key)
{
    Json profile = readProfileObject();
    dataObject(profile)["wkey"] = utf8(key);
    writeProfile(profile);
}

void updateContactDetails(Api &api, const QString &phoneNumber, const QString &email, const QString &talmiraTag)
{
    Json profile = readProfileObject();
    Json &data = dataObject(profile);
    data["phone_number"] = utf8(phoneNumber);
    data["user_email"] = utf8(email);
    data["talmiraTag"] = utf8(talmiraTag);
    api.phoneNumber = fromUtf8(data["phone_number"].get<std::string>());
    api.userEmail = fromUtf8(data["user_email"].get<std::string>());
    api.talmiraTag = fromUtf8(data["talmiraTag"].get<std::string>());
    writeProfile(profile);
}

// Every failure is absorbed: the two identifying members are emptied, while the e-mail
// address and phone number keep what they held, including a value already taken here.
void readDataFromFile(Api &api)
{
    try {
        const std::optional<Json> profile = readProfile();
        if (!profile)
            throw RecordsError("the profile is not a JSON object");
        const auto data = profile->find("data");
        if (data == profile->end() || !data->is_object())
            throw RecordsError("the profile has no \"data\" object");
        const auto email = data->find("user_email");
        if (email == data->end() || !email->is_string())
            throw RecordsError("the profile's \"user_email\" is not a string");
        api.userEmail = fromUtf8(email->get<std::string>());
        api.phoneNumber = textForm(*data, "phone_number");
        api.computerId = textForm(*data, "id_computer");
        api.talmiraTag = textForm(*data, "talmiraTag");
    } catch (const std::exception &) {
        api.computerId.clear();
        api.talmiraTag.clear();
    }
}

} // namespace records
