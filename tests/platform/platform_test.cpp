/*
 * Tests the platform layer's services one by one, from running programs and reading settings to
 * battery reports, product keys, name lookup and elevation. Coroutines are run to their end with
 * QCoro::waitFor, after testApplication() has been called. Where a system tool would be started, a
 * FakeProcessRunner answers instead and the calls it recorded are checked; OsSwitch picks the
 * Windows or Linux branch whatever system the tests run on. Such overrides are process-wide, so
 * they have to be undone before the next test depends on the real values.
 */
#include "fake_process_runner.h"
#include "platform/battery_report_source.h"
#include "platform/elevation.h"
#include "platform/known_folders.h"
#include "platform/network_test.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "platform/product_key_source.h"
#include "platform/script_signature.h"
#include "platform/settings.h"
#include "test_application.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Overrides the current system for one scope. The member initializer reads the old value before
// the constructor body sets the new one, and the destructor puts it back, so nested switches
// unwind in the right order.
class OsSwitch {
public:
    explicit OsSwitch(Os os)
        : m_saved(current())
    {
        setCurrentForTesting(os);
    }
    ~OsSwitch() { setCurrentForTesting(m_saved); }

private:
    Os m_saved;
};

} // namespace

TEST(QProcessRunner, MissingProgramIsNotStarted)
{
    testApplication();
    QProcessRunner runner;
    const ProcessResult result = QCoro::waitFor(runner.run(QStringLiteral("zovrek-no-such-program"), {}));
    // `started` tells a program that could not be launched from one that ran and failed;
    // succeeded() has to be false for both.
    EXPECT_FALSE(result.started);
    EXPECT_FALSE(result.succeeded());
}

TEST(QProcessRunner, GivesExitCodeAndStandardOutputButNotStandardError)
{
    testApplication();
    QProcessRunner runner;
    // One command covers every part of the result: it writes to both streams and ends with 3, so
    // standard error must be left out and a started program with a non-zero exit must not count as
    // succeeded.
    const QStringList arguments { QStringLiteral("-c"), QStringLiteral("printf 'out put'; printf err >&2; exit 3") };
    const ProcessResult result = QCoro::waitFor(runner.run(QStringLiteral("/bin/sh"), arguments));
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.standardOutput, QByteArray("out put"));
}

TEST(QProcessRunner, ArgumentsReachTheProgramUnsplit)
{
    testApplication();
    QProcessRunner runner;
    // printf repeats the format "[%s]" for each further argument, so the brackets show where each
    // one began and ended. "a b" must come back in a single pair, and the quotes and the semicolon
    // must arrive as plain text, which they would not if a shell parsed the line.
    const QStringList arguments { QStringLiteral("a b"), QStringLiteral("\"c\"; echo d") };
    const ProcessResult result = QCoro::waitFor(
        runner.run(QStringLiteral("/usr/bin/printf"), QStringList { QStringLiteral("[%s]") } + arguments));
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.standardOutput, QByteArray("[a b][\"c\"; echo d]"));
}

TEST(Settings, DefaultsAndOverridesFromTheEnvironment)
{
    // An empty environment object is passed in, so variables set on the machine running the tests
    // cannot change the defaults.
    const Settings defaults = Settings::fromEnvironment(QProcessEnvironment());
    EXPECT_EQ(defaults.programData, QString());
    EXPECT_EQ(defaults.downloadUrl, QStringLiteral("https://download.zovrek.example"));
    EXPECT_EQ(defaults.apiUrl, QStringLiteral("https://api.zovrek.example"));
    EXPECT_EQ(defaults.siteUrl, QStringLiteral("http://www.zovrek.example"));
    EXPECT_EQ(defaults.pingHost, QStringLiteral("download.zovrek.example"));
    EXPECT_EQ(defaults.appId, QStringLiteral("Zovrek"));
    EXPECT_EQ(defaults.scriptCa, QString());
    EXPECT_EQ(defaults.smartCapture, QString());
    EXPECT_EQ(defaults.networkTimeout, std::chrono::milliseconds(30000));

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PROGRAMDATA"), QStringLiteral("/srv/data"));
    environment.insert(QStringLiteral("ZOVREK_DOWNLOAD_URL"), QStringLiteral("http://127.0.0.1:8080"));
    environment.insert(QStringLiteral("ZOVREK_API_URL"), QStringLiteral("http://127.0.0.1:8081"));
    environment.insert(QStringLiteral("ZOVREK_APP_ID"), QStringLiteral("Other"));
    environment.insert(QStringLiteral("ZOVREK_SMART_CAPTURE"), QStringLiteral("/capture"));
    environment.insert(QStringLiteral("ZOVREK_NETWORK_TIMEOUT_MS"), QStringLiteral("250"));
    const Settings set = Settings::fromEnvironment(environment);
    EXPECT_EQ(set.programData, QStringLiteral("/srv/data"));
    EXPECT_EQ(set.apiUrl, QStringLiteral("http://127.0.0.1:8081"));
    // Only the host part is taken: the port 8080 of the download address does not appear in the
    // ping host.
    EXPECT_EQ(set.pingHost, QStringLiteral("127.0.0.1")) << "the ping host follows the download host";
    EXPECT_EQ(set.appId, QStringLiteral("Other"));
    EXPECT_EQ(set.smartCapture, QStringLiteral("/capture"));
    EXPECT_EQ(set.networkTimeout, std::chrono::milliseconds(250));

    // The download address is still set here, so this shows that an explicit ping host wins over
    // the derived one.
    environment.insert(QStringLiteral("ZOVREK_PING_HOST"), QStringLiteral("ping.example"));
    EXPECT_EQ(Settings::fromEnvironment(environment).pingHost, QStringLiteral("ping.example"));
}

// The bad values sit at the edges where parsers differ: 2147483648 is one more than the largest
// 32-bit int, 9223372036854775807 is the largest signed 64-bit value, the next does not fit in 64
// bits at all, and 3600001 is one millisecond over the hour. "+5" and " 5" are forms that a
// lenient number parser would accept.
TEST(Settings, TimeOutThatIsNotAPositiveWholeNumberKeepsTheDefault)
{
    // Past an int, and past an hour: narrowed, they would have given no time-out at all.
    for (const char *bad : { "0", "-5", "abc", "1.5", "", "2147483648", "9223372036854775807", "99999999999999999999",
             "3600001", "+5", " 5" }) {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("ZOVREK_NETWORK_TIMEOUT_MS"), QString::fromLatin1(bad));
        const Settings set = Settings::fromEnvironment(environment);
        EXPECT_EQ(set.networkTimeout, std::chrono::milliseconds(30000)) << bad;
        // Unset (empty) is no refusal; every other one is said in one line.
        ASSERT_EQ(set.refused.size(), *bad ? 1 : 0) << bad;
        if (*bad) {
            EXPECT_TRUE(set.refused.first().contains(QStringLiteral("ZOVREK_NETWORK_TIMEOUT_MS"))) << bad;
        }
    }
    // Both ends of the accepted range, one millisecond and one hour, are themselves valid and
    // leave no refusal behind.
    for (const auto &[good, ms] : { std::pair { "1", 1 }, std::pair { "3600000", 3600000 } }) {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("ZOVREK_NETWORK_TIMEOUT_MS"), QString::fromLatin1(good));
        const Settings set = Settings::fromEnvironment(environment);
        EXPECT_EQ(set.networkTimeout, std::chrono::milliseconds(ms)) << good;
        EXPECT_TRUE(set.refused.isEmpty()) << good;
    }
}

TEST(KnownFolders, AncestorFolder)
{
    // `levels` is the number of steps up: from Temp, two steps pass Local and reach AppData. A
    // trailing separator is not a level, backslashes come back as forward slashes, and zero steps
    // give the folder itself. Steps beyond the root stay at the root, so six from
    // "/home/me/Documents" still give "/".
    const struct {
        const char *path;
        int levels;
        const char *ancestor;
    } cases[] = {
        { "C:/Users/me/AppData/Local/Temp", 2, "C:/Users/me/AppData" },
        { "C:\\Users\\me\\AppData\\Local\\Temp\\", 2, "C:/Users/me/AppData" },
        { "C:/Users/me/Documents", 3, "C:/" },
        { "C:/Users/me/Documents", 6, "C:/" },
        { "/home/me/Documents", 2, "/home" },
        { "/home/me/Documents", 6, "/" },
        { "/tmp", 0, "/tmp" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ancestorFolder(QString::fromLatin1(c.path), c.levels), QString::fromLatin1(c.ancestor)) << c.path;
}

TEST(BatteryReportSource, WindowsRunsPowercfgWithItsArgumentList)
{
    testApplication();
    const OsSwitch windows(Os::Windows);
    // The report path is expected two levels above this folder, written with backslashes. The
    // space in the user name shows that the path travels as one argument without quoting.
    setKnownFolderForTesting(KnownFolder::Temporary, QStringLiteral("C:/Users/Ann Lee/AppData/Local/Temp"));
    const QString path = QStringLiteral("C:\\Users\\Ann Lee\\AppData\\battery-report.txt");
    EXPECT_EQ(windowsBatteryReportPath(), path);

    const struct {
        ProcessResult answer;
        bool toolRan;
    } cases[] = {
        { FakeProcessRunner::output({}), true },
        { FakeProcessRunner::output({}, 1), false },
        { FakeProcessRunner::notStarted(), false },
    };
    for (const auto &c : cases) {
        // A new fake for each case starts with an empty call list, so call 0 below belongs to this
        // case. The lambda refers to the loop variable, which outlives the runner.
        FakeProcessRunner runner([&c](const FakeProcessRunner::Call &) { return c.answer; });
        const BatteryReport report = QCoro::waitFor(produceBatteryReport());
        ASSERT_EQ(runner.calls.size(), 1);
        EXPECT_EQ(runner.calls.at(0).program, QStringLiteral("powercfg"));
        EXPECT_EQ(runner.calls.at(0).arguments,
            (QStringList { QStringLiteral("/batteryreport"), QStringLiteral("/output"), path }));
        // The tool counts as run only when it both started and ended with 0: the second case
        // started but gave 1, the third never started.
        EXPECT_EQ(report.toolRan, c.toolRan);
        // The fake writes no file, so the content stays absent even in the case where the tool is
        // reported as run.
        EXPECT_FALSE(report.content.has_value()) << "no such file here";
        EXPECT_TRUE(report.html) << "powercfg writes HTML";
    }
    setKnownFolderForTesting(KnownFolder::Temporary, QString());
}

TEST(BatteryReportSource, LinuxRunsNoCommand)
{
    testApplication();
    const OsSwitch linux(Os::Linux);
    QTemporaryDir empty;
    // A folder with no entries plays a machine without batteries. The fake runner is installed
    // only to prove that nothing is called, and `toolRan` is still true because reading the folder
    // takes the tool's place.
    setPowerSupplyFolderForTesting(empty.path());
    FakeProcessRunner runner;
    const BatteryReport report = QCoro::waitFor(produceBatteryReport());
    setPowerSupplyFolderForTesting(QString());
    EXPECT_TRUE(runner.calls.isEmpty());
    EXPECT_TRUE(report.toolRan);
    EXPECT_EQ(report.content, QByteArray("No batteries are currently installed"));
    EXPECT_FALSE(report.html) << "the text is made here, with no markup";
}

TEST(ProductKeySource, WindowsQueryForm)
{
    EXPECT_EQ(productKeyQueryProgram(), QStringLiteral("wmic"));
    EXPECT_EQ(productKeyQueryArguments(),
        (QStringList { QStringLiteral("path"), QStringLiteral("softwarelicensingservice"), QStringLiteral("get"),
            QStringLiteral("OA3xOriginalProductKey") }));
}

TEST(ProductKeySource, MsdmTableAnsweredInTheQueryShape)
{
    QTemporaryDir folder;
    // Each call truncates and rewrites the same file, so a shorter table keeps no bytes of a
    // longer one before it. The QFile is destroyed on return, which flushes the bytes before the
    // caller's function opens the path.
    const auto table = [&folder](const QByteArray &bytes) {
        const QString path = folder.filePath(QStringLiteral("MSDM"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    };
    // The key starts after 4 + 52 = 56 bytes and is 29 characters long. The filler is neither zero
    // nor printable, so header bytes taken for part of the key would show up in the output.
    const QByteArray header = QByteArray("MSDM") + QByteArray(52, '\x01');
    const QByteArray key("ABCDE-12345-FGHIJ-67890-KLMNO");

    EXPECT_EQ(firmwareProductKeyOutput(table(header + key)),
        QStringLiteral("OA3xOriginalProductKey\n") + QString::fromLatin1(key) + "\n");
    // Zero bytes after the key are padding and must not reach the text.
    EXPECT_EQ(firmwareProductKeyOutput(table(header + key + QByteArray(3, '\0'))),
        QStringLiteral("OA3xOriginalProductKey\n") + QString::fromLatin1(key) + "\n");
    // With 20 of the 29 characters the key is incomplete, so only the heading line is answered,
    // the same as for a table that does not exist.
    EXPECT_EQ(firmwareProductKeyOutput(table(header + key.left(20))), QStringLiteral("OA3xOriginalProductKey\n"));
    EXPECT_EQ(firmwareProductKeyOutput(folder.filePath(QStringLiteral("missing"))),
        QStringLiteral("OA3xOriginalProductKey\n"));
}

TEST(NetworkTest, OnlyAnUnresolvableNameIsUnreachable)
{
    testApplication();
    EXPECT_TRUE(QCoro::waitFor(hostNameResolves(QStringLiteral("localhost"))));
    EXPECT_TRUE(QCoro::waitFor(hostNameResolves(QStringLiteral("127.0.0.1"))));
    // The top-level name "invalid" is reserved and never resolves, so this does not depend on who
    // has registered which domain.
    EXPECT_FALSE(QCoro::waitFor(hostNameResolves(QStringLiteral("zovrek-test.invalid"))));

    EXPECT_FALSE(pingOutputFindsHost(QStringLiteral(
        "Ping request could not find host download.zovrek.example. Please check the name and try again.\r\n")));
    // The decision rests on the text alone: a time-out means the name was resolved, and output
    // that is not recognised also counts as found.
    EXPECT_TRUE(pingOutputFindsHost(QStringLiteral("Request timed out.\r\nRequest timed out.\r\n")));
    EXPECT_TRUE(pingOutputFindsHost(QStringLiteral("could not run")));
}

// Modules and libraries come from the program's own folder on both systems, never from the
// folder the user happens to stand in.
TEST(ProgramFolder, IsTheProgramsOwnFolderNeverTheCurrentOne)
{
    testApplication();
    QTemporaryDir elsewhere;
    // The working directory belongs to the whole process. It is put back before the temporary
    // folder is removed, so later tests do not stand in a deleted folder.
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    for (const Os os : { Os::Windows, Os::Linux }) {
        const OsSwitch column(os);
        EXPECT_EQ(programFolder(), QCoreApplication::applicationDirPath());
        EXPECT_NE(programFolder(), QDir::currentPath());
    }
    QDir::setCurrent(saved);

    EXPECT_EQ(folderOfProgramFile(QStringLiteral("/opt/zovrek/bin/zovrek")), QStringLiteral("/opt/zovrek/bin"));
    // Without an absolute path the folder could only be resolved against the current directory, so
    // these throw instead of returning a relative folder.
    for (const char *unknown : { "", "zovrek", "bin/zovrek" })
        EXPECT_THROW(folderOfProgramFile(QString::fromLatin1(unknown)), std::runtime_error) << unknown;
}

TEST(ScriptTrustedAuthorities, TheSystemsOwnUnlessABundleIsSet)
{
    const struct {
        Os os;
        const char *configured;
        const char *expected; // "": the system's certificate store
    } cases[] = {
        { Os::Windows, "", "" },
        { Os::Windows, "C:/Zovrek/ca.crt", "C:/Zovrek/ca.crt" },
        { Os::Linux, "", "/etc/ssl/certs/ca-certificates.crt" },
        { Os::Linux, "/srv/ca.crt", "/srv/ca.crt" },
    };
    for (const auto &c : cases) {
        const OsSwitch column(c.os);
        // A configured path is passed through unchanged on both systems. Only an empty one depends
        // on the system: Windows stays empty, Linux names a bundle file.
        EXPECT_EQ(scriptTrustedAuthorities(QString::fromLatin1(c.configured)), QString::fromLatin1(c.expected))
            << c.configured;
    }
}

// Without pkexec the program cannot ask for administrator rights: stderr says so, with what to do.
TEST(Elevation, AMissingPkexecIsOneLineOnStderr)
{
    testApplication();
    const OsSwitch linux(Os::Linux);
    FakeProcessRunner runner([](const FakeProcessRunner::Call &) { return FakeProcessRunner::notStarted(); });
    testing::internal::CaptureStderr();
    const bool relaunched = QCoro::waitFor(relaunchElevated(QStringLiteral("zovrek")));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(relaunched);
    ASSERT_EQ(runner.calls.size(), 1);
    EXPECT_EQ(runner.calls[0].program, QStringLiteral("pkexec"));
    // Counting line breaks checks that the message is exactly one complete line, since text
    // without a final line break would count 0.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("pkexec is not installed"), std::string::npos) << err;
    EXPECT_NE(err.find("sudo"), std::string::npos) << err;

    // pkexec there but refused: no such line.
    FakeProcessRunner refused([](const FakeProcessRunner::Call &) { return FakeProcessRunner::output({}, 126); });
    // The second fake was built while the first still lives and has taken its place as the
    // installed runner, so this launch starts and then ends with 126.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(QCoro::waitFor(relaunchElevated(QStringLiteral("zovrek"))));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
