/*
 * Drives the program's start order in one process and checks what it shows, runs, stores and logs,
 * and when it ends. A fixture points settings, data folder, administrator state and process ending
 * at test doubles, a recording shell notes each step of the interface as a word, and a fake runner
 * notes the commands. A test first writes files into the data folder and publishes a script and
 * version file on the local server, then runs the start or one step of it, then compares events,
 * commands and files. Settings, logs, Api and MyApp are process-wide, so SetUp and TearDown reset
 * them around each test.
 */
#include "app/maintenance_script.h"
#include "app/program_start.h"
#include "app/signed_in_app.h"
#include "app/startup.h"
#include "platform/elevation.h"
#include "platform/fake_process_runner.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "platform/test_application.h"
#include "records/data_logger.h"
#include "records/logger.h"
#include "records/profile.h"
#include "state/api.h"
#include "support/local_http_server.h"

#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString kSigner = QStringLiteral("Zovrek Test Publisher");

// A fixture that cannot be opened gives empty bytes and no failure of its own, so a misspelt name
// shows up only through the expectations of the test that uses it.
QByteArray signatureFixture(const char *name)
{
    QFile file(QStringLiteral(ZOVREK_FIXTURES "/signature/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Thrown by the hook that SetUp installs in place of ending the process. It unwinds through the
// awaiting coroutines to the test's catch, so nothing after the ending call runs, just as in a
// process that really ended.
struct ProcessEnded {
    int code;
};

// Appends one word per call, so a single list comparison checks both which calls came and in what
// order. A missing, repeated or swapped step makes the lists differ.
class RecordingShell : public ApplicationShell {
public:
    void setUpWindow() override { events.append(QStringLiteral("window")); }
    void initSystemTray() override { events.append(QStringLiteral("tray")); }
    void showSignedIn() override { events.append(QStringLiteral("signed-in")); }
    void showSignIn() override { events.append(QStringLiteral("sign-in")); }
    void stepAsideForElevatedInstance() override { events.append(QStringLiteral("step-aside")); }
    void returnAfterElevatedInstance() override { events.append(QStringLiteral("return")); }
    QCoro::Task<void> pageDrawn() override
    {
        events.append(QStringLiteral("drawn"));
        if (onDrawn)
            onDrawn();
        // Makes this function a coroutine. Without it the body has no coroutine keyword and would
        // have to return a Task object itself.
        co_return;
    }
    QStringList events;
    // Empty unless a test sets it, hence the check before the call: calling an empty std::function
    // throws std::bad_function_call.
    std::function<void()> onDrawn;
};

// Each test: its own data folder, the maker's hosts on a local server, the fixture drives,
// the committed test CA as the script's trust, and a fake process runner.
// The application object must exist before the fixture's local server is made.
struct WithApplication {
    WithApplication() { testApplication(); }
};

// WithApplication is a base and not a member or a line in SetUp because bases are constructed
// before members, and m_server is a member. SetUp runs after the whole object is constructed,
// which would be too late.
class StartupTest : public ::testing::Test, private WithApplication {
protected:
    void SetUp() override
    {
        qputenv("PROGRAMDATA", m_base.path().toUtf8());
        qputenv("ZOVREK_SMART_CAPTURE", ZOVREK_FIXTURES "/smartctl");
        // An empty environment is passed in, so variables set on the machine that runs the tests
        // do not reach the settings this way. The fields a test depends on are then filled in one
        // by one.
        m_settings = platform::Settings::fromEnvironment(QProcessEnvironment());
        m_settings.downloadUrl = m_server.url();
        m_settings.apiUrl = QStringLiteral("http://127.0.0.1:1");
        m_settings.pingHost = QStringLiteral("localhost");
        m_settings.scriptSigner = kSigner;
        m_settings.scriptCa = QStringLiteral(ZOVREK_FIXTURES "/signature/ca.crt");
        m_settings.networkTimeout = std::chrono::milliseconds(3000);
        // The pointer leads to a member of the fixture. TearDown withdraws it with nullptr before
        // that member is destroyed, so the process-wide settings never point into a finished test.
        platform::Settings::setCurrentForTesting(&m_settings);
        platform::setAdministratorForTesting(true);
        // Really ending the process would take the whole test run down with it. The exception
        // carries the exit code instead, which the tests compare.
        platform::setEndProcessForTesting([](int code) { throw ProcessEnded { code }; });
        records::Logger::clearForTesting();
        records::DataLogger::clearMessages();
        Api::instance() = Api();
        MyApp::instance().resetForTesting();
    }
    void TearDown() override
    {
        MyApp::instance().resetForTesting();
        platform::setEndProcessForTesting(nullptr);
        platform::setAdministratorForTesting(std::nullopt);
        platform::setCurrentForTesting(platform::Os::Linux);
        platform::Settings::setCurrentForTesting(nullptr);
        qunsetenv("PROGRAMDATA");
        qunsetenv("ZOVREK_SMART_CAPTURE");
    }

    QString inData(const QString &name) const { return platform::dataFolder() + QLatin1Char('/') + name; }
    // WriteOnly truncates, so a second write to the same name replaces the content. The ASSERT
    // leaves only this helper when it fails: the test is marked as failed but its body goes on.
    void write(const QString &name, const QByteArray &bytes) const
    {
        QDir().mkpath(platform::dataFolder());
        QFile file(inData(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing file and an empty one both give an empty array. Tests that need to tell them apart
    // ask QFile::exists.
    QByteArray read(const QString &name) const
    {
        QFile file(inData(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A null versionFile leaves the version path unserved, while an empty but non-null one is
    // served as an empty body with status 200.
    void publish(const char *script, const QByteArray &versionFile)
    {
        m_server.serve(QStringLiteral("/zovrek_remake/download/installtest.ps1"), { 200, signatureFixture(script) });
        if (!versionFile.isNull())
            m_server.serve(QStringLiteral("/zovrek_remake/download/zovrekTest.xml"), { 200, versionFile });
    }
    // The address in the profile is what makes the start go to the main page instead of the
    // sign-in page, so this must run before start().
    void registerComputer() const
    {
        records::Json profile = records::defaultProfile();
        profile["data"]["user_email"] = "owner@example.com";
        write(QStringLiteral("Zovrek.json"), QByteArray::fromStdString(profile.dump(2)));
    }

    // Runs the start order; the exit code when the process was ended on the way.
    std::optional<int> start(RecordingShell &shell)
    {
        // The captured reference lives in the lambda object, not in the coroutine's frame. That
        // holds here because waitFor blocks until the task is done, and the temporary lambda lives
        // to the end of that full expression. Returning the task instead would leave it reading a
        // destroyed object.
        return QCoro::waitFor([&shell]() -> QCoro::Task<std::optional<int>> {
            try {
                co_await runProgramStart(shell);
            } catch (const ProcessEnded &ended) {
                co_return ended.code;
            }
            co_return std::nullopt;
        }());
    }
    // Counts only pwsh, the program used when the platform is not Windows. Tests that switch to
    // Windows would get an empty list here, so they look at runner.calls directly.
    static QStringList scriptRuns(const FakeProcessRunner &runner)
    {
        QStringList runs;
        for (const auto &call : runner.calls)
            if (call.program == QLatin1String("pwsh"))
                runs.append(call.arguments.join(QLatin1Char(' ')));
        return runs;
    }

    QTemporaryDir m_base;
    LocalHttpServer m_server;
    platform::Settings m_settings;
};

TEST(PublishedVersion, IsCutFromTheVersionFile)
{
    // The version is the trimmed text after the first "Version", up to the next "<", the next
    // "Version" or the end. So "Version\n  1.7.0\t<" gives 1.7.0, and "Version 1.6.4 Version 9"
    // gives 1.6.4 and not 9. Text without the word gives nullopt, which is not the same as an
    // empty version.
    const struct {
        const char *text;
        std::optional<QString> version;
    } cases[] = {
        { "<zovrek><Version>1.6.4</Version></zovrek>", QStringLiteral(">1.6.4") },
        { "Version 1.6.4 <end>", QStringLiteral("1.6.4") },
        { "Version\n  1.7.0\t<", QStringLiteral("1.7.0") },
        { "Version 2.0", QStringLiteral("2.0") },
        { "Version 1.6.4 Version 9", QStringLiteral("1.6.4") },
        { "no version here", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(publishedVersionFromText(QString::fromUtf8(c.text)), c.version) << c.text;
}

TEST_F(StartupTest, VersionCheckRunsOnlyAVerifiedScriptAndEndsOnlyAfterASuccessfulRun)
{
    // The running version is 1.6.4. EndProgram needs two things together: the script ran with exit
    // code 0, and the published version is not 1.6.4. An unknown version (nullopt) counts as a
    // different one, so the third row ends the program. With 1.7.0 published but exit code 3, the
    // program continues.
    const struct {
        const char *script;
        int exitCode;
        std::optional<QString> published;
        bool run;
        VersionCheckOutcome outcome;
    } cases[] = {
        { "signed-exit-0.ps1", 0, QStringLiteral("1.6.4"), true, VersionCheckOutcome::Continue },
        { "signed-exit-0.ps1", 0, QStringLiteral("1.7.0"), true, VersionCheckOutcome::EndProgram },
        { "signed-exit-0.ps1", 0, std::nullopt, true, VersionCheckOutcome::EndProgram },
        { "signed-exit-0.ps1", 3, QStringLiteral("1.7.0"), true, VersionCheckOutcome::Continue },
        { "signed-exit-0.ps1", -1, QStringLiteral("1.7.0"), true, VersionCheckOutcome::Continue }, // no PowerShell
        { "foreign-signed.ps1", 0, QStringLiteral("1.7.0"), false, VersionCheckOutcome::Continue },
        { "signed-altered-byte.ps1", 0, QStringLiteral("1.7.0"), false, VersionCheckOutcome::Continue },
        { "unsigned.ps1", 0, QStringLiteral("1.7.0"), false, VersionCheckOutcome::Continue },
        { "error-page-404.ps1", 0, QStringLiteral("1.7.0"), false, VersionCheckOutcome::Continue },
        { nullptr, 0, QStringLiteral("1.7.0"), false, VersionCheckOutcome::Continue }, // no script at all
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script ? c.script : "missing");
        records::Logger::clearForTesting();
        // The rows share one data folder. Without this the last row, which writes no script, would
        // find the one left by the row before it.
        QFile::remove(maintenanceScriptPath());
        if (c.script)
            write(QStringLiteral("installtest.ps1"), signatureFixture(c.script));
        // The runner is not handed to the check, yet the check's commands land in its list, so it
        // has to exist before the check starts. An exit code of -1 in the table stands for a
        // program that could not be started.
        FakeProcessRunner runner([&c](const FakeProcessRunner::Call &) {
            return c.exitCode < 0 ? FakeProcessRunner::notStarted() : FakeProcessRunner::output("", c.exitCode);
        });
        const VersionCheckOutcome outcome = QCoro::waitFor(runVersionCheck(c.published));
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(scriptRuns(runner),
            c.run ? QStringList { QStringLiteral("-file ") + maintenanceScriptPath() + QStringLiteral(" 1.6.4") }
                  : QStringList {});
        // A refused script leaves exactly one message. A script that was tried leaves none, even
        // when it exits with 3 or cannot be started.
        EXPECT_EQ(records::Logger::messages().size(), c.run ? 0 : 1);
        if (!c.run) {
            // value(0) gives an empty string when the list is empty, so a missing message fails
            // the expectation instead of reading past the end.
            EXPECT_TRUE(records::Logger::messages().value(0).startsWith(QStringLiteral("installtest.ps1 was not run")));
        }
    }
}

// The two callers spell the command differently, powershell with -file and powershell.exe with
// -File. The comparison is exact, so a change that unifies them has to change this test too.
TEST_F(StartupTest, WindowsCommandFormsOfTheScriptRuns)
{
    platform::setCurrentForTesting(platform::Os::Windows);
    write(QStringLiteral("installtest.ps1"), signatureFixture("signed-exit-0.ps1"));
    FakeProcessRunner runner;
    QCoro::waitFor(runVersionCheck(QStringLiteral("1.6.4")));
    QCoro::waitFor(executePowerShellScript(maintenanceScriptPath()));
    ASSERT_EQ(runner.calls.size(), 2);
    EXPECT_EQ(runner.calls[0].program, QStringLiteral("powershell"));
    EXPECT_EQ(runner.calls[0].arguments, (QStringList { "-file", maintenanceScriptPath(), "1.6.4" }));
    EXPECT_EQ(runner.calls[1].program, QStringLiteral("powershell.exe"));
    EXPECT_EQ(runner.calls[1].arguments, (QStringList { "-File", maintenanceScriptPath(), "1.6.4" }));
}

TEST_F(StartupTest, DownloadStoresWhateverBodyArrives)
{
    // Content from before the download makes the result visible: the body of the answer replaces
    // it, whatever the HTTP status was. An error page stored this way is refused later, when its
    // signature is checked before a run.
    write(QStringLiteral("installtest.ps1"), "old copy");
    QCoro::waitFor(Startup().downloadFile()); // nothing served: a 404 page
    EXPECT_EQ(read(QStringLiteral("installtest.ps1")), QByteArray("<html><body>Not Found</body></html>"));

    m_server.setSilent(true);
    m_settings.networkTimeout = std::chrono::milliseconds(300);
    // The failure arrives as an exception out of the awaited task, so it is caught inside a
    // coroutine and turned into a value that waitFor can return.
    const bool failed = QCoro::waitFor([]() -> QCoro::Task<bool> {
        try {
            co_await Startup().downloadFile();
        } catch (const std::exception &) {
            co_return true;
        }
        co_return false;
    }());
    EXPECT_TRUE(failed);
    EXPECT_FALSE(QFile::exists(maintenanceScriptPath())) << "a failed download leaves no script behind";
}

// A download ends at its size limit, at the request's whole time-out however slowly the bytes
// come, and at a redirect to another host; a redirect on the same host is followed.
TEST_F(StartupTest, DownloadsStopAtTheirLimitsAndStayOnTheirHost)
{
    LocalHttpServer other(QHostAddress(QStringLiteral("127.0.0.2")));
    other.serve(QStringLiteral("/installtest.ps1"), { 200, "from elsewhere" });
    const QString script = QStringLiteral("/zovrek_remake/download/installtest.ps1");
    // Turns both endings into a string that can be compared: the error's text after a failure, an
    // empty string after a success.
    const auto download = []() -> QCoro::Task<QString> {
        try {
            co_await Startup().downloadFile();
        } catch (const std::exception &error) {
            co_return QString::fromUtf8(error.what());
        }
        co_return QString();
    };

    m_server.serve(script, { 200, QByteArray(10 * 1024 * 1024, 'x') });
    EXPECT_TRUE(QCoro::waitFor(download()).contains(QStringLiteral("larger than 1048576 bytes")));
    EXPECT_FALSE(QFile::exists(maintenanceScriptPath())) << "nothing of a body past the limit is written";

    m_server.serve(script, { 302, "", (other.url() + QStringLiteral("/installtest.ps1")).toUtf8() });
    EXPECT_TRUE(QCoro::waitFor(download()).contains(QStringLiteral("redirected to another host (127.0.0.2)")));
    // The other server must not have been asked at all. Checking the error text alone would also
    // pass if the redirect were followed first and rejected afterwards.
    EXPECT_TRUE(other.requestedPaths.isEmpty()) << other.requestedPaths.join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(maintenanceScriptPath()));

    m_server.serve(QStringLiteral("/moved.ps1"), { 200, "same host" });
    m_server.serve(script, { 302, "", (m_server.url() + QStringLiteral("/moved.ps1")).toUtf8() });
    EXPECT_EQ(QCoro::waitFor(download()), QString());
    EXPECT_EQ(read(QStringLiteral("installtest.ps1")), QByteArray("same host"));

    // The version stands in the first bytes and the padding brings the body to 102422 bytes, over
    // the limit of 65536. The nullopt shows that an oversized body is dropped whole and not read
    // up to the limit. Unlike downloadFile, getUpdateVersion logs the failure and does not throw
    // it.
    m_server.serve(QStringLiteral("/zovrek_remake/download/zovrekTest.xml"),
        { 200, "<Version>2.0</Version>" + QByteArray(100 * 1024, ' ') });
    EXPECT_EQ(QCoro::waitFor(getUpdateVersion()), std::nullopt);
    EXPECT_TRUE(records::Logger::messages().join(u' ').contains(QStringLiteral("larger than 65536 bytes")));

    // One byte a tenth of a second, of a hundred thousand: each byte would restart a transfer time-out.
    m_server.setTrickle(std::chrono::milliseconds(100));
    m_settings.networkTimeout = std::chrono::milliseconds(500);
    platform::Settings::setCurrentForTesting(&m_settings);
    EXPECT_TRUE(QCoro::waitFor(download()).contains(QStringLiteral("no whole answer within 500 ms")));
    EXPECT_FALSE(QFile::exists(maintenanceScriptPath()));
}

TEST_F(StartupTest, UpdateVersionLogsWhatItCannotRead)
{
    m_server.serve(QStringLiteral("/zovrek_remake/download/zovrekTest.xml"), { 200, "<x>nothing</x>" });
    EXPECT_EQ(QCoro::waitFor(getUpdateVersion()), std::nullopt);
    ASSERT_EQ(records::Logger::messages().size(), 1);
    EXPECT_TRUE(records::Logger::messages()[0].startsWith(QStringLiteral("getUpdateVersion() is having this error\n")));
}

// With neither a profile nor an earlier installation's file there is no address, so the start ends
// at the sign-in page. The published version equals the running one, so the check lets it get
// there. The run after sign-in, the hardware facts and the error log do not happen.
TEST_F(StartupTest, FirstRunShowsTheSignInApplicationAndStopsThere)
{
    publish("signed-exit-0.ps1", "Version 1.6.4<");
    FakeProcessRunner runner;
    RecordingShell shell;
    EXPECT_EQ(start(shell), std::nullopt);
    EXPECT_EQ(shell.events, (QStringList { "window", "tray", "sign-in" }));
    EXPECT_FALSE(MyApp::instance().signedIn);
    EXPECT_FALSE(MyApp::instance().dataLogTimerStarted());
    EXPECT_EQ(scriptRuns(runner).size(), 1) << "only the version check ran the script";
    EXPECT_FALSE(QFile::exists(inData(QStringLiteral("log.txt"))));
    EXPECT_FALSE(QFile::exists(inData(QStringLiteral("Zovrek.json"))));
}

TEST_F(StartupTest, RegisteredComputerShowsTheMainPageThenStoresFactsAndTheErrorLog)
{
    registerComputer();
    m_server.serve(QStringLiteral("/zovrek_remake/download/zovrekTest.xml"), { 200, "Version 1.6.4<" });
    FakeProcessRunner runner; // the download host serves no script: an error page is stored
    RecordingShell shell;
    // Starts as true so that the expectation below also fails when the callback never runs.
    bool factsStoredBeforeDrawn = true;
    shell.onDrawn = [&] { factsStoredBeforeDrawn = QFile::exists(inData(QStringLiteral("ZovrekWkey.txt"))); };
    EXPECT_EQ(start(shell), std::nullopt);
    EXPECT_EQ(shell.events, (QStringList { "window", "tray", "signed-in", "drawn" }));
    EXPECT_FALSE(factsStoredBeforeDrawn) << "the hardware step must wait until the main page is on the screen";
    EXPECT_TRUE(MyApp::instance().dataLogTimerStarted());
    EXPECT_TRUE(scriptRuns(runner).isEmpty());

    const QStringList texts = records::Logger::messages();
    // The stored error page is refused twice, once by the version check and once by the run after
    // sign-in, and each refusal logs one message.
    ASSERT_EQ(texts.size(), 2) << texts.join('|').toStdString(); // version check and post-sign-in run
    EXPECT_EQ(read(QStringLiteral("log.txt")), texts.join(QLatin1Char('\n')).toUtf8());
    const records::Json profile = records::Json::parse(read(QStringLiteral("Zovrek.json")).toStdString());
    EXPECT_EQ(profile["data"]["user_email"], "owner@example.com");
    // No key file existed before this start, so the value is one the start produced. The key file
    // and the profile must hold the same one.
    EXPECT_EQ(profile["data"]["wkey"].get<std::string>().size(), 32u);
    EXPECT_EQ(read(QStringLiteral("ZovrekWkey.txt")).toStdString(), profile["data"]["wkey"].get<std::string>());
    EXPECT_TRUE(QFile::exists(inData(QStringLiteral("Datalog.json"))));
}

// A key file saved by hand on Windows (byte-order mark, CRLF) that holds the product key: a
// registered start keeps only its digest in the key file and the profile.
TEST_F(StartupTest, AProductKeyInTheKeyFileIsNeverStoredInClear)
{
    const QByteArray productKey("VK7JG-NPHTM-C97JM-9MPGT-3V66T");
    registerComputer();
    write(QStringLiteral("ZovrekWkey.txt"), "\xEF\xBB\xBF" + productKey + "\r\n");
    m_server.serve(QStringLiteral("/zovrek_remake/download/zovrekTest.xml"), { 200, "Version 1.6.4<" });
    FakeProcessRunner runner;
    RecordingShell shell;
    EXPECT_EQ(start(shell), std::nullopt);
    ASSERT_EQ(shell.events.value(2), QStringLiteral("signed-in"));

    // The digest is taken over the key alone. The byte-order mark and the line end must therefore
    // be stripped before hashing, or the stored digest would differ from this one.
    const QByteArray digest = QCryptographicHash::hash(productKey, QCryptographicHash::Sha256).toHex();
    EXPECT_EQ(read(QStringLiteral("ZovrekWkey.txt")), digest);
    const records::Json profile = records::Json::parse(read(QStringLiteral("Zovrek.json")).toStdString());
    EXPECT_EQ(profile["data"]["wkey"], digest.toStdString());
    QDirIterator files(platform::dataFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Looks for the second and third group of the key, 11 characters from index 6, and not for
        // the whole key. That also finds a copy whose first or last groups were cut off or masked.
        EXPECT_FALSE(file.readAll().contains(productKey.mid(6, 11))) << file.fileName().toStdString();
    }
}

TEST_F(StartupTest, EarlierInstallationsAddressCountsAsRegistered)
{
    // Only the older file exists here, with no Zovrek.json beside it. Its address alone must lead
    // to the main page and end up in Api.
    write(QStringLiteral("Zovrek.ini"), "[Computer]\r\nId=77\r\n[User]\r\nEmailAddress=old@example.com\r\n");
    publish("signed-exit-0.ps1", "Version 1.6.4<");
    FakeProcessRunner runner;
    RecordingShell shell;
    EXPECT_EQ(start(shell), std::nullopt);
    EXPECT_EQ(shell.events, (QStringList { "window", "tray", "signed-in", "drawn" }));
    EXPECT_EQ(Api::instance().userEmail, QStringLiteral("old@example.com"));
    EXPECT_EQ(scriptRuns(runner).size(), 2) << "version check and the run after sign-in";
}

TEST_F(StartupTest, AnotherPublishedVersionEndsTheProgramAfterTheScriptRan)
{
    registerComputer();
    publish("signed-exit-0.ps1", "Version 2.0.0<");
    FakeProcessRunner runner;
    RecordingShell shell;
    // The 0 is the exit code carried by ProcessEnded; a start that ran to its end would give
    // nullopt. Version 2.0.0 differs from 1.6.4 and the script succeeded, so both conditions for
    // ending are met. One script run and no log.txt show that the later steps were not reached.
    EXPECT_EQ(start(shell), 0);
    EXPECT_EQ(scriptRuns(runner).size(), 1);
    // The main page never waits on the host: the check ends the program where it is shown.
    EXPECT_EQ(shell.events, (QStringList { "window", "tray", "signed-in", "drawn" }));
    EXPECT_FALSE(QFile::exists(inData(QStringLiteral("log.txt"))));
}

TEST_F(StartupTest, AFailingScriptOrAForeignOneNeverEndsTheProgram)
{
    for (const char *script : { "signed-exit-3.ps1", "foreign-signed.ps1", "signed-altered-byte.ps1" }) {
        SCOPED_TRACE(script);
        // The application object outlives each round, so its signed-in state and timer would
        // otherwise carry over to the next script.
        MyApp::instance().resetForTesting();
        registerComputer();
        publish(script, "Version 2.0.0<");
        // The signed script fails; the other two must never reach the runner at all.
        FakeProcessRunner runner([](const FakeProcessRunner::Call &) { return FakeProcessRunner::output("", 3); });
        RecordingShell shell;
        EXPECT_EQ(start(shell), std::nullopt);
        EXPECT_EQ(shell.events.value(2), QStringLiteral("signed-in"));
        // The prefix is "signed-exit" and not "signed", because signed-altered-byte.ps1 begins
        // with "signed" too and must not run. The properly signed script runs twice, in the
        // version check and after sign-in: its exit code 3 does not prevent the second run.
        EXPECT_EQ(scriptRuns(runner).size(), QByteArray(script).startsWith("signed-exit") ? 2 : 0);
    }
}

TEST_F(StartupTest, RelaunchWithAdministratorRights)
{
    platform::setCurrentForTesting(platform::Os::Windows);
    registerComputer();
    for (const bool relaunched : { true, false }) {
        SCOPED_TRACE(relaunched);
        records::Logger::clearForTesting();
        MyApp::instance().resetForTesting();
        QFile::remove(inData(QStringLiteral("log.txt")));
        // On Windows the failing "net session" leads to the relaunch, although SetUp declared
        // administrator rights. In the second round the execution policy command gets exit code 1
        // as well, and the start still goes on to "net session".
        FakeProcessRunner runner([relaunched](const FakeProcessRunner::Call &call) {
            if (call.program == QLatin1String("net"))
                return FakeProcessRunner::output("", 2); // not an administrator
            return FakeProcessRunner::output("", relaunched ? 0 : 1);
        });
        const std::optional<int> ended = QCoro::waitFor([]() -> QCoro::Task<std::optional<int>> {
            try {
                co_await Startup().universalStartup();
            } catch (const ProcessEnded &e) {
                co_return e.code;
            }
            co_return std::nullopt;
        }());
        // An ASSERT, because the lines below index the first three calls and would read past the
        // end of a shorter list.
        ASSERT_GE(runner.calls.size(), 3);
        EXPECT_EQ(runner.calls[0].program, QStringLiteral("powershell"));
        EXPECT_EQ(runner.calls[0].arguments,
            (QStringList { "-Command", "Set-ExecutionPolicy bypass -Scope currentuser -Force" }));
        EXPECT_EQ(runner.calls[1].program, QStringLiteral("net"));
        EXPECT_EQ(runner.calls[1].arguments, QStringList { "session" });
        EXPECT_EQ(runner.calls[2].arguments, (QStringList { "start", "shell:AppsFolder\\Zovrek", "-verb", "runAs" }));
        if (relaunched) {
            EXPECT_EQ(ended, 0);
            EXPECT_FALSE(QFile::exists(inData(QStringLiteral("log.txt"))));
        } else {
            EXPECT_EQ(ended, std::nullopt);
            EXPECT_EQ(runner.calls.size(), 3) << "nothing after the failed relaunch";
            EXPECT_TRUE(QFile::exists(inData(QStringLiteral("log.txt"))));
            EXPECT_FALSE(MyApp::instance().signedIn) << "the profile test is skipped";
        }
    }
}

TEST_F(StartupTest, WhileTheElevatedCopyRunsThisOneStepsAside)
{
    platform::setAdministratorForTesting(false);
    for (const bool relaunched : { true, false }) {
        SCOPED_TRACE(relaunched);
        RecordingShell shell;
        MyApp::instance().setShell(&shell);
        QStringList eventsWhileElevatedRuns;
        // Copies the events at the moment pkexec is called. The final list alone could not show
        // that stepping aside came before the elevated copy started and not after it.
        FakeProcessRunner runner([&](const FakeProcessRunner::Call &call) {
            if (call.program == QLatin1String("pkexec"))
                eventsWhileElevatedRuns = shell.events;
            // 126 is what pkexec returns when the user dismisses the password dialog. The first
            // copy must then come back and carry on, whereas after a 0 it ends without returning.
            return FakeProcessRunner::output("", relaunched ? 0 : 126);
        });
        const std::optional<int> ended = QCoro::waitFor([]() -> QCoro::Task<std::optional<int>> {
            try {
                co_await Startup().universalStartup();
            } catch (const ProcessEnded &e) {
                co_return e.code;
            }
            co_return std::nullopt;
        }());
        ASSERT_FALSE(runner.calls.isEmpty());
        EXPECT_EQ(runner.calls.last().program, QStringLiteral("pkexec"));
        EXPECT_EQ(eventsWhileElevatedRuns, QStringList { "step-aside" });
        if (relaunched) {
            EXPECT_EQ(ended, 0);
            EXPECT_EQ(shell.events, QStringList { "step-aside" });
        } else {
            EXPECT_EQ(ended, std::nullopt);
            EXPECT_EQ(shell.events, (QStringList { "step-aside", "return" }));
        }
        // MyApp was given a pointer to this round's shell, so it is reset while that shell still
        // exists.
        MyApp::instance().resetForTesting();
    }
}

TEST_F(StartupTest, OneDataLogTimerHoweverOftenTheApplicationIsShown)
{
    RecordingShell shell;
    MyApp &app = MyApp::instance();
    app.setShell(&shell);
    app.setDataLogPeriodForTesting(std::chrono::milliseconds(40));
    app.build();
    app.build();
    // Logged after both builds, so neither of them can have stored this entry. It has to be in
    // Datalog.json by the end.
    records::DataLogger::log({ { "batteryData", { { "dOLC", "2026-12-15 10:00:00.000" }, { "batteryHealth", 90 } } } });
    QEventLoop loop;
    // With a period of 40 ms, ticks fall at about 40, 80 and 120 ms, so three fit into 130. Two
    // timers could give six, which makes 8 events with the two builds and breaks the upper bound
    // of 5. The lower bound asks for a single tick, which leaves room for a slow machine.
    QTimer::singleShot(130, &loop, &QEventLoop::quit);
    loop.exec();
    // Two builds, then one fresh main page per tick: at most three ticks in 130 ms, never
    // the doubled count a second timer would give.
    const auto shown = shell.events.count(QStringLiteral("signed-in"));
    EXPECT_GE(shown, 2 + 1);
    EXPECT_LE(shown, 2 + 3);
    EXPECT_NE(read(QStringLiteral("Datalog.json")).indexOf("batteryData"), -1);
}

} // namespace
