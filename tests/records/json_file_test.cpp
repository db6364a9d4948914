/*
 * Checks the ground the stored files stand on: the JSON text layout, the nesting limit of the
 * reader, the default profile, strict UTF-8 reading, time stamps, and where the data folder lies
 * and how it is made. Other record tests compare whole files with the output of `jsonText`, so its
 * exact layout is fixed here with literal texts. The clock, the platform and PROGRAMDATA are
 * settings of the whole process. The folder test, which runs without the fixture, saves and
 * restores the two it changes.
 */
#include "platform/platform.h"
#include "records/data_folder.h"
#include "records/json_file.h"
#include "records/profile.h"
#include "records_fixture.h"

#include <QDir>

using records::Json;

namespace {

// A value and the exact text it must give, without a final line break.
struct LayoutCase {
    const char *name;
    Json value;
    std::string expected;
};

TEST(JsonText, WritesTheRecordLayout)
{
    const LayoutCase cases[] = {
        { "empty object", Json::object(), "{}" },
        { "nested empty object", Json { { "a", Json::object() } }, "{\n  \"a\": {}\n}" },
        { "floats keep a point", Json { { "h", 100.0 }, { "g", 87.5 } }, "{\n  \"h\": 100.0,\n  \"g\": 87.5\n}" },
        { "integers stay integers", Json { { "active", 1 }, { "big", 9007199254740993LL } },
            "{\n  \"active\": 1,\n  \"big\": 9007199254740993\n}" },
        { "two levels of indent", Json { { "d", { { "x", "1" }, { "y", true } } } },
            "{\n  \"d\": {\n    \"x\": \"1\",\n    \"y\": true\n  }\n}" },
        { "non-ASCII as it is", Json { { "m", "Größe €😀" } }, "{\n  \"m\": \"Größe €😀\"\n}" },
        { "quote, backslash and control characters escaped", Json { { "s", "a\"b\\c\n\t\x01" } },
            "{\n  \"s\": \"a\\\"b\\\\c\\n\\t\\u0001\"\n}" },
        { "insertion order, not sorted", Json { { "z", 1 }, { "a", 2 } }, "{\n  \"z\": 1,\n  \"a\": 2\n}" },
    };
    for (const LayoutCase &c : cases) {
        const QByteArray text = records::jsonText(c.value);
        EXPECT_EQ(text.toStdString(), c.expected) << c.name;
    }
}

TEST(JsonText, RefusesInvalidUtf8)
{
    // Byte 0xFF cannot occur in UTF-8. It must be refused with the records' own exception type,
    // not replaced or dropped in silence.
    EXPECT_THROW(records::jsonText(Json { { "m", std::string("bad\xff") } }), records::RecordsError);
}

// The writer recurses and indents once per level: a file nested thousands deep would overflow
// the stack or grow quadratically when written back, so the reader stops at 64 levels.
TEST(ParseJson, RefusesNestingDeeperThanSixtyFourLevels)
{
    // Two levels give "[[]]": the empty innermost array counts as a level.
    const auto arrays = [](int levels) { return std::string(size_t(levels), '[') + std::string(size_t(levels), ']'); };
    // Two levels give {"a":{"a":1}}: the number in the middle does not count as a level, so 64
    // objects around it are still accepted.
    const auto objects = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "{\"a\":";
        return text + "1" + std::string(size_t(levels), '}');
    };
    // The pairs at 64 and 65 fix the limit from both sides, for arrays and for objects. The text
    // of 100000 levels must end in an ordinary exception, not in an exhausted stack.
    const struct {
        std::string text;
        int levels;
        bool refused;
    } cases[] = {
        { arrays(1), 1, false },
        { arrays(64), 64, false },
        { objects(64), 64, false },
        { arrays(65), 65, true },
        { objects(65), 65, true },
        { arrays(100000), 100000, true },
    };
    for (const auto &c : cases) {
        if (c.refused) {
            EXPECT_THROW(records::parseJson(c.text), records::RecordsError) << c.levels;
        } else {
            // Up to the limit the result must equal the library's own parse, so the depth check
            // may not alter any value.
            EXPECT_EQ(records::parseJson(c.text), Json::parse(c.text)) << c.levels;
        }
    }
}

TEST(DefaultProfile, HoldsTwentyFiveMembersWithBuildVersionOnceAtPlaceSixteen)
{
    const Json profile = records::defaultProfile();
    ASSERT_EQ(profile.size(), 2u);
    EXPECT_EQ(profile.begin().key(), "success");
    EXPECT_EQ(profile["success"], true);
    const Json &data = profile["data"];
    const std::vector<std::string> expected { "user_login", "user_nicename", "user_registered", "user_status",
        "display_name", "user_id", "battery_id", "id_computer", "wkey", "computerName", "active", "dateCreated", "cpu",
        "hddCapacity", "os", "buildVersion", "cpuSpeed", "ramCapacity", "user_email", "talmiraTag", "phone_number",
        "totalCapacity", "freeSpace", "driveType", "osDriveLetter" };
    // Keys are gathered in file order and compared as a list, so a missing, extra, repeated or
    // moved member fails the test.
    std::vector<std::string> keys;
    for (const auto &member : data.items()) {
        keys.push_back(member.key());
        // "active" is an empty string here too; it becomes the integer 1 at the first refresh.
        EXPECT_EQ(member.value(), "") << member.key();
    }
    EXPECT_EQ(keys, expected);
    // Index 15 is the sixteenth place, counting from one.
    EXPECT_EQ(keys.at(15), "buildVersion");
}

class ReadUtf8File : public RecordsTest { };

TEST_F(ReadUtf8File, GivesNoTextForMissingOrInvalidFiles)
{
    writeBytes(file("good.json"), "{\"m\": \"\xc3\xa4\"}");
    // 0xC3 opens a two-byte sequence, but 0x28 is not a continuation byte, so the text is invalid.
    // The caller gets the same empty result as for a missing file and cannot tell the two apart.
    writeBytes(file("bad.json"), "{\"m\": \"\xc3\x28\"}");
    EXPECT_EQ(records::readUtf8File(file("good.json")), std::optional<std::string>("{\"m\": \"\xc3\xa4\"}"));
    EXPECT_EQ(records::readUtf8File(file("bad.json")), std::nullopt);
    EXPECT_EQ(records::readUtf8File(file("missing.json")), std::nullopt);
}

class Timestamp : public RecordsTest { };

TEST_F(Timestamp, AddsMicrosecondsOnlyWhenTheyAreNotZero)
{
    struct Case {
        QTime time;
        // The part below the millisecond, since `QTime` ends at milliseconds: 123 ms with 456 here
        // is written as .123456.
        int microseconds;
        const char *expected;
    };
    // The last three digits are padded and kept whole: 1 gives .000001, and 990 gives .999990 with
    // its final zero.
    const Case cases[] = {
        { QTime(23, 54, 56, 123), 456, "2026-12-13 23:54:56.123456" },
        { QTime(23, 54, 56, 123), 0, "2026-12-13 23:54:56.123" },
        { QTime(7, 5, 9, 0), 0, "2026-12-13 07:05:09.000" },
        { QTime(7, 5, 9, 0), 1, "2026-12-13 07:05:09.000001" },
        { QTime(0, 0, 0, 999), 990, "2026-12-13 00:00:00.999990" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(records::formatTimestamp(localTime(c.time, c.microseconds)).toStdString(), c.expected);
        // The same moment is then set as the clock, so that `currentTimestamp` is held to the same
        // format.
        setClock(c.time, c.microseconds);
        EXPECT_EQ(records::currentTimestamp().toStdString(), c.expected);
    }
}

TEST(TimestampClock, EmptyClockReadsTheSystemClock)
{
    // An empty clock brings back the system time, whatever an earlier test had set.
    records::setClock({});
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The first 23 characters reach to the milliseconds. Cutting there drops the microseconds,
    // which are present at some moments and absent at others.
    const QDateTime stamped = QDateTime::fromString(records::currentTimestamp().left(23), "yyyy-MM-dd HH:mm:ss.zzz");
    ASSERT_TRUE(stamped.isValid());
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, before.addSecs(60));
}

TEST(DataFolder, EveryRouteResolvesToTheOneDataFolder)
{
    struct Case {
        const char *name;
        platform::Os os;
        // No value means the variable is unset, which is a different case from an empty one. On
        // Linux both lead to the fallback folder.
        std::optional<QByteArray> programData;
        const char *folder;
    };
    const Case cases[] = {
        { "Linux, PROGRAMDATA set", platform::Os::Linux, QByteArray("/srv/pd"), "/srv/pd/Zovrek" },
        { "Linux, PROGRAMDATA unset", platform::Os::Linux, std::nullopt, "/var/lib/zovrek" },
        { "Linux, PROGRAMDATA empty", platform::Os::Linux, QByteArray(""), "/var/lib/zovrek" },
        { "Windows, PROGRAMDATA set", platform::Os::Windows, QByteArray("D:/ProgramData"), "D:/ProgramData/Zovrek" },
        { "Windows, PROGRAMDATA unset", platform::Os::Windows, std::nullopt, "C:/ProgramData/Zovrek" },
    };
    // `qgetenv` returns an empty array both for an unset and for an empty variable, so this flag
    // is needed to restore the right one.
    const bool hadProgramData = qEnvironmentVariableIsSet("PROGRAMDATA");
    const QByteArray savedProgramData = qgetenv("PROGRAMDATA");
    const platform::Os savedOs = platform::current();
    for (const Case &c : cases) {
        platform::setCurrentForTesting(c.os);
        if (c.programData)
            qputenv("PROGRAMDATA", *c.programData);
        else
            qunsetenv("PROGRAMDATA");
        const QString folder = QString::fromUtf8(c.folder);
        // The loop uses checks that let the test go on. An assertion would leave the function
        // before the platform and the variable are restored.
        EXPECT_EQ(records::profilePath(), folder + "/Zovrek.json") << c.name;
        EXPECT_EQ(records::dataLogPath(), folder + "/Datalog.json") << c.name;
        EXPECT_EQ(records::errorLogPath(), folder + "/log.txt") << c.name;
    }
    platform::setCurrentForTesting(savedOs);
    if (hadProgramData)
        qputenv("PROGRAMDATA", savedProgramData);
    else
        qunsetenv("PROGRAMDATA");
}

class MakeDataFolder : public RecordsTest { };

TEST_F(MakeDataFolder, MakesMissingParentsAndReportsAFolderThatCannotBeMade)
{
    qputenv("PROGRAMDATA", (m_programData.path() + "/a/b").toUtf8());
    EXPECT_TRUE(records::makeDataFolder());
    EXPECT_TRUE(QDir(m_programData.path() + "/a/b/Zovrek").exists());

    writeBytes(m_programData.path() + "/plain-file", "x");
    qputenv("PROGRAMDATA", (m_programData.path() + "/plain-file").toUtf8());
    // A folder that cannot be made is reported by the return value, not by an exception.
    EXPECT_FALSE(records::makeDataFolder());
}

} // namespace
