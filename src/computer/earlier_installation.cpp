/*
 * Recovers the computer id, e-mail address and tag of an earlier installation into the shared Api
 * object. Without an ini file that fact is logged and the profile is not consulted. With one, the
 * ini values are set first; then the profile, read from disk or built in memory from those same
 * values, has the last word on the id.
 */
#include "earlier_installation.h"

#include "ini_file.h"
#include "platform/platform.h"
#include "records/data_folder.h"
#include "records/logger.h"
#include "state/api.h"

#include <QDir>
#include <QFileInfo>

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// A missing member reads "null" and a number its decimal text.
QString textForm(const records::Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

void readIni(const QString &path, Api &api)
{
    const std::optional<std::string> text = records::readUtf8File(path);
    if (!text)
        return;
    const IniFile ini = IniFile::parse(QString::fromStdString(*text));
    const std::optional<QString> id = ini.value(QStringLiteral("Computer"), QStringLiteral("Id"));
    // Without an id the e-mail address is not taken either, and `api` stays as it was.
    if (!id)
        return;
    api.computerId = *id;
    if (const std::optional<QString> email = ini.value(QStringLiteral("User"), QStringLiteral("EmailAddress")))
        api.userEmail = *email;
}

} // namespace

records::Json earlierInstallationDefaultProfile(const Api &api)
{
    // Members without a known value are present as empty strings, so a lookup such as that of
    // "talmiraTag" finds a string and does not throw.
    records::Json data = records::Json::object();
    data["id_computer"] = utf8(api.computerId);
    for (const char *member : { "wkey", "computerName", "active", "dateCreated", "cpu", "hddCapacity", "os",
             "buildVersion", "cpuSpeed", "ramCapacity" })
        data[member] = "";
    data["user_email"] = utf8(api.userEmail);
    for (const char *member : { "user_login", "display_name", "user_nicename", "talmiraTag" })
        data[member] = "";
    data["phone_number"] = utf8(api.phoneNumber);
    for (const char *member : { "totalCapacity", "freeSpace", "driveType" })
        data[member] = "";
    return records::Json { { "success", true }, { "data", std::move(data) } };
}

QCoro::Task<void> getOldZovrekInfo(Api &api)
{
    try {
        const QString folder = platform::dataFolder();
        const QString iniPath = folder + QString::fromLatin1("/Zovrek.ini");
        if (!QFileInfo::exists(iniPath)) {
            records::Logger::log(
                QString::fromLatin1("the old Zovrek ini file either couldn't read, or doesn't exist."));
        } else {
            // The ini file must be read before the profile is chosen, because the default profile
            // copies the id and e-mail address out of `api`.
            readIni(iniPath, api);
            const std::string text = records::readUtf8File(records::profilePath()).value_or(std::string());
            // A missing profile and an empty one are treated alike.
            const records::Json profile
                = text.empty() ? earlierInstallationDefaultProfile(api) : records::parseJson(text);
            // The id and the tag are read under separate guards, so a missing id does not keep the
            // tag from being taken.
            try {
                if (const records::Json &id = profile.at("data").at("id_computer"); id.is_string())
                    api.computerId = QString::fromStdString(id.get<std::string>());
            } catch (const std::exception &) {
            }
            try {
                if (const records::Json &tag = profile.at("data").at("talmiraTag"); tag.is_string())
                    api.talmiraTag = QString::fromStdString(tag.get<std::string>());
            } catch (const std::exception &) {
            }
            // Unlike the guarded reads above, a missing "data" here goes to the outer catch and is
            // logged.
            const records::Json &data = profile.at("data");
            if (!data.is_object())
                throw std::runtime_error("the profile's \"data\" is not an object");
            // This also accepts an id stored as a number, which the string-only read above passes
            // over: 42 becomes "42".
            api.computerId = textForm(data.contains("id_computer") ? data.at("id_computer") : records::Json());
        }
        QDir().mkpath(folder);
    } catch (const std::exception &error) {
        records::Logger::log(
            QString::fromLatin1("getOldZovrekInfo() is having this error\n") + QString::fromUtf8(error.what()));
    }
    co_return;
}
