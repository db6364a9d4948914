/*
 * Exercises how a machine key is found, reduced and stored, and the process calls made around it.
 * The key is looked for in an earlier installation's log, then in the key file, then in the
 * product key from the firmware table or a Windows query, and is random when all of these fail. A
 * text of product-key form is replaced by its digest, and the result is written back to the key
 * file. Because of that write, cases that run in a loop have to clear or overwrite the files of
 * the case before. The operating system, table path, settings and process runner are replaced
 * through process-wide test hooks that are put back afterwards.
 */
#include "computer/computer_info_getter.h"
#include "computer/drive_info_saver.h"
#include "data_folder_fixture.h"
#include "fake_process_runner.h"
#include "platform/product_key_source.h"
#include "platform/settings.h"

#include <QCoro/QCoroTask>
#include <QDirIterator>
#include <QRegularExpression>

namespace {

const QByteArray productKey("VK7JG-NPHTM-C97JM-9MPGT-3V66T");
// Has to stay below productKey: objects at namespace scope in one source file are initialized from
// top to bottom, and this one reads the other.
const QString productKeyDigest = ComputerInfoGetter::sha256Hex(QString::fromLatin1(productKey));

// Accepts 32 letters or digits. A digest has 64 characters and cannot pass, so this check tells a
// random key from a digest.
bool isRandomKey(const QString &key)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9]{32}$"));
    return form.match(key).hasMatch();
}

// Overrides the reported operating system for one scope. The destructor restores the previous
// value on every way out, including the early return of a failed ASSERT, so the choice does not
// leak into later tests.
class OsSwitch {
public:
    // The old value is saved in the initializer list, before the body replaces it.
    explicit OsSwitch(platform::Os os)
        : m_saved(platform::current())
    {
        platform::setCurrentForTesting(os);
    }
    ~OsSwitch() { platform::setCurrentForTesting(m_saved); }

private:
    platform::Os m_saved;
};

// Points the firmware table at a path without a table, so that a product key in the firmware of
// the machine running the tests cannot change a result. A test that wants such a key calls
// firmwareHolds.
class MachineKey : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        platform::setMsdmTablePathForTesting(inData(QStringLiteral("../no-msdm")));
    }
    void TearDown() override
    {
        // Undone before the base class tears down, in the reverse order of SetUp.
        platform::setMsdmTablePathForTesting(QString());
        DataFolderTest::TearDown();
    }
    // Writes a table with the key at byte 56: a 4-byte signature and 52 zero bytes come before it.
    // The table lies beside the data folder, not in it, as dataFolderHolds would otherwise find
    // the key in the test's own input.
    void firmwareHolds(const QByteArray &key)
    {
        const QString table = dataFolder() + QStringLiteral("/../MSDM");
        write(table, QByteArray("MSDM") + QByteArray(52, '\0') + key);
        platform::setMsdmTablePathForTesting(table);
    }
    // Whether any file of the data folder holds `bytes`, leaving out the earlier
    // installation's log, which is only ever read.
    bool dataFolderHolds(const QByteArray &bytes)
    {
        // Hidden files and subfolders are included, so a copy of the key under a dot name or
        // deeper down is found as well.
        QDirIterator files(dataFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path != ComputerInfoGetter::earlierLogPath() && read(path).contains(bytes))
                return true;
        }
        return false;
    }
};

} // namespace

TEST_F(MachineKey, Cases)
{
    const OsSwitch linux(platform::Os::Linux);
    // Digest is the SHA-256 of the product key in hexadecimal, Random is a freshly made key, and
    // Exact is the text that was found, unchanged except for blanks around a value from the log.
    enum class Expect { Digest, Random, Exact };
    // The rows also fix the order of the sources: the log beats the key file, and the key file
    // beats the firmware. A source that is empty, not UTF-8 or without a wkey entry is passed
    // over. In the log the value runs from the equals sign to the comma, so " LogKey42 " becomes
    // "LogKey42".
    const struct {
        const char *name;
        const char *earlierLog; // nullptr: no such file
        const char *keyFile; // nullptr: no such file
        bool firmwareKey;
        Expect expect;
        const char *exact;
    } cases[] = {
        { "firmware key, no records", nullptr, nullptr, true, Expect::Digest, nullptr },
        { "no key anywhere", nullptr, nullptr, false, Expect::Random, nullptr },
        { "key file ending with a line break", nullptr, "abcDEF123\n", true, Expect::Exact, "abcDEF123\n" },
        { "key file holding a product key", nullptr, "VK7JG-NPHTM-C97JM-9MPGT-3V66T", false, Expect::Digest, nullptr },
        { "earlier log wins over the key file", "user=x, wkey =  LogKey42 , more", "FileKey", true, Expect::Exact,
            "LogKey42" },
        { "earlier log holding a product key", "wkey=VK7JG-NPHTM-C97JM-9MPGT-3V66T,", nullptr, false, Expect::Digest,
            nullptr },
        { "earlier log without wkey", "nothing here, at all", "FileKey", true, Expect::Exact, "FileKey" },
        { "empty key file", nullptr, "", true, Expect::Digest, nullptr },
        { "key file not UTF-8", nullptr, "\xff\xfe", false, Expect::Random, nullptr },
        { "product key in lower case is not of product-key form", nullptr, "vk7jg-nphtm-c97jm-9mpgt-3v66t", false,
            Expect::Exact, "vk7jg-nphtm-c97jm-9mpgt-3v66t" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each lookup leaves a key file behind, which the next case would take as its own source.
        // The log and the table path are reset for the same reason.
        QFile::remove(ComputerInfoGetter::keyFilePath());
        QFile::remove(ComputerInfoGetter::earlierLogPath());
        platform::setMsdmTablePathForTesting(inData(QStringLiteral("../no-msdm")));
        // Tests the pointer and not the text, so "" creates an empty file while nullptr creates
        // none.
        if (c.earlierLog)
            write(ComputerInfoGetter::earlierLogPath(), c.earlierLog);
        if (c.keyFile)
            write(ComputerInfoGetter::keyFilePath(), c.keyFile);
        if (c.firmwareKey)
            firmwareHolds(productKey);

        const QString key = QCoro::waitFor(ComputerInfoGetter::newOrOldWKey());
        switch (c.expect) {
        case Expect::Digest:
            EXPECT_EQ(key, productKeyDigest);
            break;
        case Expect::Random:
            EXPECT_TRUE(isRandomKey(key)) << key.toStdString();
            break;
        case Expect::Exact:
            EXPECT_EQ(key, QString::fromUtf8(c.exact));
            break;
        }
        // Holds for every source, so a key taken from the log or the firmware is also found in the
        // key file afterwards.
        EXPECT_EQ(read(ComputerInfoGetter::keyFilePath()), key.toUtf8()) << "the key file holds exactly the key";
        // Searches for the second and third group only (11 characters from index 6), which also
        // catches a product key that was stored in part.
        EXPECT_FALSE(dataFolderHolds(productKey.mid(6, 11))) << "the product key is written nowhere";
    }
}

TEST_F(MachineKey, RandomKeysDifferAndUseTheAlphabet)
{
    const QString a = ComputerInfoGetter::generateRandomString(32);
    const QString b = ComputerInfoGetter::generateRandomString(32);
    EXPECT_TRUE(isRandomKey(a));
    // With 62 possible characters in 32 places, two equal keys would mean a generator that repeats
    // itself, not chance.
    EXPECT_NE(a, b);
    EXPECT_EQ(ComputerInfoGetter::generateRandomString(5).size(), 5);
    // SHA-256 gives 32 bytes, so 64 hexadecimal digits. The case of the letters matters because
    // the digest is compared and stored as text.
    EXPECT_EQ(productKeyDigest.size(), 64);
    EXPECT_EQ(productKeyDigest, productKeyDigest.toLower());
}

TEST_F(MachineKey, WindowsQueryThroughTheProcessRunner)
{
    const OsSwitch windows(platform::Os::Windows);
    // The first answer has a header line, the value with trailing blanks, and doubled carriage
    // returns, all of which must be stripped before the key is recognised. A header alone, a byte
    // that is not UTF-8 and a program that does not start each lead to a random key and not to an
    // error.
    const struct {
        platform::ProcessResult answer;
        bool digest;
    } cases[] = {
        { FakeProcessRunner::output("OA3xOriginalProductKey  \r\r\nVK7JG-NPHTM-C97JM-9MPGT-3V66T  \r\r\n\r\r\n"),
            true },
        { FakeProcessRunner::output("OA3xOriginalProductKey  \r\r\n\r\r\n"), false },
        { FakeProcessRunner::output("OA3xOriginalProductKey\r\n\xff\r\n"), false },
        { FakeProcessRunner::notStarted(), false },
    };
    for (const auto &c : cases) {
        // The key stored by the case before would otherwise be a source of its own and hide the
        // answer under test.
        QFile::remove(ComputerInfoGetter::keyFilePath());
        FakeProcessRunner runner([&c](const FakeProcessRunner::Call &) { return c.answer; });
        const QString key = QCoro::waitFor(ComputerInfoGetter::newOrOldWKey());
        // ASSERT and not EXPECT, because the next lines read element 0, which must exist.
        ASSERT_EQ(runner.calls.size(), 1);
        EXPECT_EQ(runner.calls.at(0).program, QStringLiteral("wmic"));
        EXPECT_EQ(runner.calls.at(0).arguments,
            (QStringList { QStringLiteral("path"), QStringLiteral("softwarelicensingservice"), QStringLiteral("get"),
                QStringLiteral("OA3xOriginalProductKey") }));
        if (c.digest) {
            EXPECT_EQ(key, productKeyDigest);
        } else {
            EXPECT_TRUE(isRandomKey(key)) << key.toStdString();
        }
        EXPECT_FALSE(dataFolderHolds(productKey.mid(6, 11)));
    }
}

// A key that cannot be stored must not be handed out, since the next start would not find it
// again. The lookup therefore throws and does not return the key.
TEST_F(MachineKey, KeyFileThatCannotBeWrittenFailsTheStep)
{
    const OsSwitch linux(platform::Os::Linux);
    ASSERT_TRUE(QDir().mkpath(ComputerInfoGetter::keyFilePath())); // a folder in the key file's place
    // The inner coroutine turns the exception into a text, so that both outcomes arrive as one
    // value that can be compared.
    const QString outcome = QCoro::waitFor([]() -> QCoro::Task<QString> {
        try {
            co_return co_await ComputerInfoGetter::newOrOldWKey();
        } catch (const std::exception &) {
            co_return QString::fromLatin1("failed");
        }
    }());
    EXPECT_EQ(outcome, QStringLiteral("failed"));
}

TEST_F(MachineKey, PingAndRuncmdThroughTheProcessRunner)
{
    const OsSwitch windows(platform::Os::Windows);
    // Built from an empty environment, so variables set on the machine running the tests have no
    // influence. Only the host is then chosen.
    platform::Settings settings = platform::Settings::fromEnvironment(QProcessEnvironment());
    settings.pingHost = QStringLiteral("host.example");
    platform::Settings::setCurrentForTesting(&settings);
    // Only the text saying that the host could not be found counts as unreachable. The first two
    // answers both carry the 1 and differ in their text, yet the time-out counts as reachable, and
    // so does a ping that never started.
    const struct {
        platform::ProcessResult answer;
        bool reachable;
    } cases[] = {
        { FakeProcessRunner::output(
              "Ping request could not find host host.example. Please check the name and try again.\r\n", 1),
            false },
        { FakeProcessRunner::output("Request timed out.\r\nRequest timed out.\r\n", 1), true },
        { FakeProcessRunner::output("Reply from 192.0.2.1: bytes=32 time=12ms TTL=57\r\n"), true },
        { FakeProcessRunner::notStarted(), true },
    };
    for (const auto &c : cases) {
        FakeProcessRunner runner([&c](const FakeProcessRunner::Call &) { return c.answer; });
        EXPECT_EQ(QCoro::waitFor(ComputerInfoGetter::ping()), c.reachable);
        ASSERT_EQ(runner.calls.size(), 1);
        EXPECT_EQ(runner.calls.at(0).program, QStringLiteral("ping"));
        EXPECT_EQ(runner.calls.at(0).arguments, QStringList { QStringLiteral("host.example") });
    }
    platform::Settings::setCurrentForTesting(nullptr);

    // A program that cannot be started is reported through a fixed text as the result, not through
    // an exception.
    FakeProcessRunner notStarted([](const FakeProcessRunner::Call &) { return FakeProcessRunner::notStarted(); });
    const QStringList none;
    EXPECT_EQ(QCoro::waitFor(ComputerInfoGetter::runcmd(QStringLiteral("x"), none)), QStringLiteral("could not run"));
}

TEST_F(MachineKey, DigupStoresTheKeyInTheProfile)
{
    const OsSwitch linux(platform::Os::Linux);
    firmwareHolds(productKey);
    const QString profile = inData(QStringLiteral("Zovrek.json"));
    // Makes a thrown error comparable with a normal result: the JSON text on success, "failed" on
    // an exception.
    const auto digup = []() -> QCoro::Task<QString> {
        try {
            co_return QString::fromStdString((co_await DriveInfoSaver::digup()).dump());
        } catch (const std::exception &) {
            co_return QString::fromLatin1("failed");
        }
    };

    write(profile, R"({"success": true, "data": {"id_computer": "7", "wkey": "old", "user_email": "a@b.example"}})");
    // Only wkey changes, from "old" to the digest of the firmware key. The other members keep
    // their values and their order, which the comparison of the compact text depends on.
    EXPECT_EQ(QCoro::waitFor(digup()),
        QStringLiteral(R"({"success":true,"data":{"id_computer":"7","wkey":"%1","user_email":"a@b.example"}})")
            .arg(productKeyDigest));
    EXPECT_TRUE(read(profile).contains(productKeyDigest.toUtf8()));

    // A profile that parses but has no object under "data" gives this error object as a normal
    // result. Text that is not JSON at all throws, which the last write checks.
    const QString errorObject
        = QStringLiteral(R"({"error":"There was an error getting the data from the old files, or they don't exist."})");
    write(profile, R"({"success": true, "data": "text"})");
    EXPECT_EQ(QCoro::waitFor(digup()), errorObject);
    write(profile, R"({"success": true})");
    EXPECT_EQ(QCoro::waitFor(digup()), errorObject);
    write(profile, "not json");
    EXPECT_EQ(QCoro::waitFor(digup()), QStringLiteral("failed"));
    EXPECT_FALSE(dataFolderHolds(productKey.mid(6, 11)));
    EXPECT_TRUE(records::Logger::messages().isEmpty()) << "digup logs nothing";
}

TEST(ProductKeyForm, FiveGroupsOfFiveCapitalsOrDigits)
{
    const struct {
        const char *text;
        bool isKey;
    } cases[] = {
        { "VK7JG-NPHTM-C97JM-9MPGT-3V66T", true },
        { "00000-00000-00000-00000-00000", true },
        { " VK7JG-NPHTM-C97JM-9MPGT-3V66T", false }, // white space is taken off before, by the caller
        { "vk7jg-nphtm-c97jm-9mpgt-3v66t", false },
        { "VK7JG-NPHTM-C97JM-9MPGT-3V66", false },
        { "VK7JG-NPHTM-C97JM-9MPGT-3V66TX", false },
        { "VK7JGNNPHTM-C97JM-9MPGT-3V66T", false },
        { "VK7JG-NPHTM-C97JM-9MPGT", false },
        { "VK7JG-NPHTM-C97JM-9MPGT-3V6\u00c4T", false },
        { "", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ComputerInfoGetter::isProductKeyForm(QString::fromUtf8(c.text)), c.isKey) << c.text;
}

// A product key is recognised in the key file however the file was saved: with a byte-order
// mark, a Windows line end, blanks or several line feeds. Only its digest is ever stored.
TEST_F(MachineKey, KeyFileFormsOfAProductKey)
{
    const OsSwitch linux(platform::Os::Linux);
    // White space and the byte-order mark are set aside only to recognise a product key. Any other
    // text stays as it is, so "abcDEF123\r\n" is returned with its line end.
    const struct {
        const char *what;
        QByteArray keyFile;
        bool digest; // else the file's text is kept exactly
    } cases[] = {
        { "bare", productKey, true },
        { "line feed", productKey + "\n", true },
        { "CRLF", productKey + "\r\n", true },
        { "several line feeds", productKey + "\n\n\n", true },
        { "blanks and a tab around it", "  \t" + productKey + "   ", true },
        { "UTF-8 byte-order mark", "\xEF\xBB\xBF" + productKey, true },
        { "byte-order mark and CRLF", "\xEF\xBB\xBF" + productKey + "\r\n", true },
        { "byte-order mark, then blanks", "\xEF\xBB\xBF  " + productKey + "\r\n", true },
        { "machine key with CRLF", "abcDEF123\r\n", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write(ComputerInfoGetter::keyFilePath(), c.keyFile);
        // No firmware table is set up here, so a digest can only come from the key file itself.
        const QString key = QCoro::waitFor(ComputerInfoGetter::newOrOldWKey());
        if (c.digest) {
            EXPECT_EQ(key, productKeyDigest);
        } else {
            EXPECT_EQ(key.toUtf8(), c.keyFile);
        }
        EXPECT_EQ(read(ComputerInfoGetter::keyFilePath()), key.toUtf8());
        if (c.digest) {
            EXPECT_FALSE(dataFolderHolds(productKey.mid(6, 11))) << "the product key is written nowhere";
        }
    }
}
