/*
 * Checks how data left by an earlier installation is taken over: the ini parser on its own, then
 * the coroutine that fills an Api from Zovrek.ini and an optional Zovrek.json, and last the
 * default profile built from an Api. The coroutine tests need the fixture's private data folder,
 * because the files are found there by name; the other two work on values in memory.
 */
#include "computer/earlier_installation.h"
#include "computer/ini_file.h"
#include "data_folder_fixture.h"
#include "state/api.h"

#include <QCoro/QCoroTask>

// Malformed lines are skipped and do not end the parse, so a good key after them is still found. A
// missing key gives nullopt while "Id=" gives an empty text, and the optional in the table keeps
// those two results apart.
TEST(IniFile, BadInput)
{
    const QString longAddress = QString(300, QLatin1Char('a')) + QStringLiteral("@example.com");
    const struct {
        const char *name;
        QString text;
        const char *section;
        const char *key;
        std::optional<QString> value;
    } cases[] = {
        { "plain", QStringLiteral("[User]\nEmailAddress=a@b.example\n"), "User", "EmailAddress",
            QStringLiteral("a@b.example") },
        { "byte-order mark", QStringLiteral("\uFEFF[Computer]\nId=42\n"), "Computer", "Id", QStringLiteral("42") },
        { "CRLF line ends", QStringLiteral("[Computer]\r\nId=42\r\n[User]\r\nEmailAddress=x@y.example\r\n"), "User",
            "EmailAddress", QStringLiteral("x@y.example") },
        { "blanks around names and values", QStringLiteral("  [ User ]  \n  EmailAddress  =  x@y.example  \n"), "User",
            "EmailAddress", QStringLiteral("x@y.example") },
        { "very long value", QStringLiteral("[User]\nEmailAddress=") + longAddress, "User", "EmailAddress",
            longAddress },
        { "duplicate key: the first wins", QStringLiteral("[Computer]\nId=1\nId=2\n"), "Computer", "Id",
            QStringLiteral("1") },
        { "line without =", QStringLiteral("[Computer]\ngarbage line\nId=5\n"), "Computer", "Id", QStringLiteral("5") },
        { "value holding =", QStringLiteral("[Computer]\nId=a=b\n"), "Computer", "Id", QStringLiteral("a=b") },
        { "quotes and backslashes verbatim", QStringLiteral("[User]\nEmailAddress=\"q\\\"@x\\\\y\",z\n"), "User",
            "EmailAddress", QStringLiteral("\"q\\\"@x\\\\y\",z") },
        { "comment lines", QStringLiteral("[Computer]\n;Id=1\n#Id=2\nId=3\n"), "Computer", "Id", QStringLiteral("3") },
        { "key in another section", QStringLiteral("[User]\nId=9\n"), "Computer", "Id", std::nullopt },
        { "key before any section", QStringLiteral("Id=9\n[Computer]\n"), "Computer", "Id", std::nullopt },
        { "names are case-sensitive", QStringLiteral("[computer]\nid=9\n"), "Computer", "Id", std::nullopt },
        { "empty value", QStringLiteral("[Computer]\nId=\n"), "Computer", "Id", QString() },
        { "unclosed section", QStringLiteral("[Computer\nId=9\n"), "Computer", "Id", std::nullopt },
        { "empty text", QString(), "Computer", "Id", std::nullopt },
    };
    for (const auto &c : cases) {
        const IniFile ini = IniFile::parse(c.text);
        EXPECT_EQ(ini.value(QString::fromLatin1(c.section), QString::fromLatin1(c.key)), c.value) << c.name;
    }
}

// Writes the two input files under the names that getOldZovrekInfo() looks for; the base fixture
// supplies the folder.
class GetOldZovrekInfo : public DataFolderTest {
protected:
    void writeIni(const QByteArray &text) { write(inData(QStringLiteral("Zovrek.ini")), text); }
    void writeProfile(const QByteArray &text) { write(inData(QStringLiteral("Zovrek.json")), text); }
};

TEST_F(GetOldZovrekInfo, NoIniFile)
{
    // SetUp has already made the folder, so it is removed here; otherwise the last check would
    // pass without the call having made anything.
    QDir(dataFolder()).removeRecursively();
    Api api;
    api.computerId = QStringLiteral("kept");
    // waitFor runs the event loop until the coroutine has finished, so api can be checked on the
    // next line.
    QCoro::waitFor(getOldZovrekInfo(api));
    EXPECT_EQ(records::Logger::messages(),
        QStringList { QStringLiteral("the old Zovrek ini file either couldn't read, or doesn't exist.") });
    EXPECT_EQ(api.computerId, QStringLiteral("kept"));
    EXPECT_TRUE(QDir(dataFolder()).exists()) << "the folder is still made";
}

// The table fixes which source wins. An id in the profile replaces the one in the ini file: 42
// becomes 77, and the number 1234 becomes the text "1234". A tag that is not a text, such as 5, is
// not taken. An address in the ini file counts only together with an id, and a profile that cannot
// be used leaves the ini values standing and logs one message.
TEST_F(GetOldZovrekInfo, Cases)
{
    const struct {
        const char *name;
        const char *ini;
        const char *profile; // nullptr: no profile
        const char *computerId;
        const char *userEmail;
        const char *talmiraTag;
        bool logged;
    } cases[] = {
        { "id and address, no profile", "[Computer]\nId=42\n[User]\nEmailAddress=a@b.example\n", nullptr, "42",
            "a@b.example", "", false },
        { "id without address", "[Computer]\nId=42\n", nullptr, "42", "before", "", false },
        { "address without id", "[User]\nEmailAddress=a@b.example\n", nullptr, "", "before", "", false },
        // Built as an object: a quotation mark or backslash in a value can no longer break it.
        { "quote and backslash in the address", "[Computer]\nId=4\"2\n[User]\nEmailAddress=a\\\"@b\n", nullptr, "4\"2",
            "a\\\"@b", "", false },
        { "profile gives id and tag", "[Computer]\nId=42\n", R"({"data": {"id_computer": "77", "talmiraTag": "T-1"}})",
            "77", "before", "T-1", false },
        { "numeric id in the profile", "[Computer]\nId=42\n", R"({"data": {"id_computer": 1234, "talmiraTag": 5}})",
            "1234", "before", "", false },
        { "profile without id_computer", "[Computer]\nId=42\n", R"({"data": {}})", "null", "before", "", false },
        { "profile without data", "[Computer]\nId=42\n", R"({"success": true})", "42", "before", "", true },
        { "profile that is not JSON", "[Computer]\nId=42\n", "{broken", "42", "before", "", true },
        { "ini that is not UTF-8", "[Computer]\nId=\xff\n", nullptr, "", "before", "", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        records::Logger::clearForTesting();
        // The fixture cleans up between tests, not between rows, so a profile from the previous
        // row would otherwise be read in a row that has none. The ini file needs no removal, as
        // writing it truncates the old text.
        QFile::remove(inData(QStringLiteral("Zovrek.json")));
        writeIni(c.ini);
        if (c.profile)
            writeProfile(c.profile);
        Api api;
        // A marker that no input file holds: finding it afterwards means the call left the address
        // alone.
        api.userEmail = QStringLiteral("before");
        QCoro::waitFor(getOldZovrekInfo(api));
        EXPECT_EQ(api.computerId, QString::fromUtf8(c.computerId));
        EXPECT_EQ(api.userEmail, QString::fromUtf8(c.userEmail));
        EXPECT_EQ(api.talmiraTag, QString::fromUtf8(c.talmiraTag));
        if (c.logged) {
            // Stops the test if nothing was logged, since at(0) below needs a message.
            ASSERT_EQ(records::Logger::messages().size(), 1);
            EXPECT_TRUE(records::Logger::messages().at(0).startsWith(
                QStringLiteral("getOldZovrekInfo() is having this error\n")));
        } else {
            EXPECT_TRUE(records::Logger::messages().isEmpty());
        }
    }
}

TEST(EarlierInstallationDefault, ValuesCannotAddMembers)
{
    Api api;
    // Pasted between quotation marks into JSON text, this value would close its own string and
    // bring in a talmiraTag member. Built as an object, it must come back whole as the id, with
    // the tag unaffected.
    api.computerId = QStringLiteral("1\",\"talmiraTag\":\"injected");
    // A trailing backslash would escape the closing quotation mark if the profile were put
    // together as text.
    api.userEmail = QStringLiteral("a\\");
    api.phoneNumber = QStringLiteral("555");
    const records::Json profile = earlierInstallationDefaultProfile(api);
    const records::Json &data = profile.at("data");
    EXPECT_EQ(data.size(), 20u) << "buildVersion once";
    EXPECT_EQ(data.at("id_computer"), api.computerId.toStdString());
    EXPECT_EQ(data.at("talmiraTag"), "");
    EXPECT_EQ(data.at("user_email"), "a\\");
    EXPECT_EQ(data.at("phone_number"), "555");
    // Members keep the order in which they were added; sorted by name, buildVersion would come
    // before id_computer.
    EXPECT_EQ(data.begin().key(), "id_computer");
    EXPECT_EQ(profile.at("success"), true);
}
