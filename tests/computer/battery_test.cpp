/*
 * Follows the battery path from raw report bytes to text, to a reading of capacities and health,
 * and on to the fields of Api, the record posted to the API and the panel's log entry. The
 * extraction tests need no outside state, while the step, record and panel tests redirect
 * process-wide state: the power-supply folder, the current settings and the platform. Two small
 * guard classes set the first two for a scope and clear them when destroyed, so a guard must live
 * until the awaited coroutine is done. The platform is saved and put back by hand. Local TCP
 * servers play the API host, and a closed local port stands for a host that cannot be reached.
 */
#include "computer/battery_panel_data.h"
#include "computer/battery_record.h"
#include "computer/battery_report.h"
#include "computer/html_reader.h"
#include "data_folder_fixture.h"
#include "fake_process_runner.h"
#include "platform/battery_report_source.h"
#include "platform/settings.h"
#include "records/data_logger.h"
#include "records/json_file.h"
#include "state/api.h"

#include <QCoro/QCoroTask>
#include <QTcpServer>
#include <QTcpSocket>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray fixture(const char *name)
{
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
    // return bytes. A missing fixture is reported here, and the caller goes on with empty bytes.
    QFile file(QStringLiteral(ZOVREK_FIXTURES "/battery/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QString reportText(const QByteArray &bytes)
{
    // The third field keeps its default, which sends the bytes through the HTML reader. Tests of
    // text made on Linux pass false there instead.
    return batteryReportText(platform::BatteryReport { true, bytes });
}

// Caps the address space at what the process holds now plus `bytes` (unused under AddressSanitizer).
[[maybe_unused]] void limitAddressSpaceGrowth(rlim_t bytes)
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    ASSERT_TRUE(statm.open(QIODevice::ReadOnly));
    // The first number in statm is the total address space in pages. For example, 10,000 pages of
    // 4,096 bytes are 40,960,000 bytes, and a growth of 256 MB (268,435,456) puts the cap at
    // 309,395,456.
    const rlim_t pages = statm.readAll().split(' ').value(0).toULongLong();
    // A number that cannot be parsed comes out as 0, which would make the cap `bytes` alone,
    // perhaps less than the process already uses.
    ASSERT_GT(pages, 0u);
    // The soft limit is what the kernel enforces. The hard limit is asked to be infinite, which an
    // unprivileged process may do only if it is infinite already.
    const rlimit limit { pages * rlim_t(sysconf(_SC_PAGESIZE)) + bytes, RLIM_INFINITY };
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
}

// Points the Linux battery source at a fake power-supply folder for one test.
class PowerSupplyFolder {
public:
    PowerSupplyFolder() { platform::setPowerSupplyFolderForTesting(m_folder.path()); }
    // Sets an empty path rather than the one that was there before, so two of these must not be
    // nested: the inner one would end the outer one's redirection. The body runs before m_folder
    // is destroyed, so the redirection is gone before the folder is deleted.
    ~PowerSupplyFolder() { platform::setPowerSupplyFolderForTesting(QString()); }
    void add(const QString &supply, const QString &file, const QByteArray &value)
    {
        // mkpath also succeeds when the folder exists, so several files can be added to one
        // supply. Adding the same file again replaces its value, as WriteOnly truncates.
        QDir().mkpath(m_folder.filePath(supply));
        QFile out(m_folder.filePath(supply + QLatin1Char('/') + file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(value + '\n');
    }
    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};

// The settings with the API host pointed somewhere local.
class ApiHost {
public:
    explicit ApiHost(const QString &url)
    {
        // Built from an empty environment, so variables set in the shell that runs the tests
        // cannot change the result. As with PowerSupplyFolder, the destructor clears the override
        // and does not restore an earlier one, so keep a single ApiHost alive at a time.
        platform::Settings settings = platform::Settings::fromEnvironment(QProcessEnvironment());
        settings.apiUrl = url;
        settings.networkTimeout = std::chrono::milliseconds(5000);
        platform::Settings::setCurrentForTesting(&settings);
    }
    ~ApiHost() { platform::Settings::setCurrentForTesting(nullptr); }
};

} // namespace

TEST(BatteryReport, HandMadePowercfgReport)
{
    const QString text = reportText(fixture("handmade-powercfg-report.html"));
    EXPECT_FALSE(text.contains(QLatin1Char('<'))) << "text content, not markup";
    EXPECT_TRUE(text.contains(QStringLiteral("Nobody & Sons"))) << "entities decoded";
    EXPECT_FALSE(text.contains(QStringLiteral("hand-made in the layout"))) << "comments are not text";
    const BatteryReading reading = extractBattery(text);
    EXPECT_EQ(reading.kind, BatteryReading::Kind::Measured);
    EXPECT_EQ(reading.designCapacity, 1250);
    EXPECT_EQ(reading.fullChargeCapacity, 1093);
    EXPECT_EQ(reading.health, 87) << "87.44 truncated";

    // A report without a battery is a kind of its own, not an exception, so that callers can tell
    // it from a report they failed to read.
    EXPECT_EQ(extractBattery(reportText(fixture("handmade-powercfg-report-no-battery.html"))).kind,
        BatteryReading::Kind::NoBattery);
}

namespace {

// The libraries this process has mapped, lower case.
QByteArray mappedLibraries()
{
    // If maps cannot be opened the result is empty and looks like nothing loaded. The test below
    // still fails then, with code 13, because it ends by requiring both libraries.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll().toLower() : QByteArray();
}

} // namespace

// The HTML parser comes with its module, from beside the program, the first time a report in
// HTML is read; the text made on Linux and the stand-in bring neither. In a fresh process of
// its own, so that no earlier test has loaded them.
TEST(BatteryReport, TheHtmlParserIsLoadedOnlyForAReportInHtml)
{
    // The threadsafe style starts the test program again for the child. A plain fork would inherit
    // the libraries that earlier tests had mapped.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Failed expectations inside the child do not reach the parent, so the exit code tells what
    // went wrong: 10 means a library was there at the start, 11 that plain text was misread or
    // loaded one, 12 that the HTML was misread, 13 that the HTML did not bring both.
    EXPECT_EXIT(
        {
            const auto loaded = [] {
                const QByteArray maps = mappedLibraries();
                // A library is mapped in several segments, but contains() counts it once, so the
                // sum is 0, 1 or 2, and 2 means both are present.
                return int(maps.contains("/libzovrek_html_module.so")) + int(maps.contains("libgumbo"));
            };
            if (loaded() != 0)
                std::exit(10);
            const QString text = batteryReportText(platform::BatteryReport {
                true, QByteArray("DESIGN CAPACITY 1,250 mWh FULL CHARGE CAPACITY 1,093 mWh"), false });
            batteryReportText(platform::BatteryReport { false, std::nullopt });
            if (extractBattery(text).health != 87 || loaded() != 0)
                std::exit(11);
            const BatteryReading reading = extractBattery(reportText(fixture("handmade-powercfg-report.html")));
            if (reading.kind != BatteryReading::Kind::Measured || reading.health != 87)
                std::exit(12);
            std::exit(loaded() == 2 ? 0 : 13);
        },
        testing::ExitedWithCode(0), "");
}

// Every unclosed element is a parse error, and gumbo keeps a copy of the open-element stack
// with each error it records: 64 KB of "<div>" took over a gigabyte. The text must come
// out within 256 MB of address space more than the process already holds.
TEST(BatteryReport, UnclosedElementsReadInBoundedMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any bound";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 13,000 tags of five characters make 65,000 characters of nesting. The string is built before
    // the limit is set, so it counts as memory already held and the 256 MB are left for the
    // reading. The limit stays in the child and does not touch later tests.
    const QString html = QStringLiteral("<div>").repeated(13000) + QStringLiteral("DESIGN CAPACITY 5 mWh");
    EXPECT_EXIT(
        {
            limitAddressSpaceGrowth(256 << 20);
            std::exit(readHtmlTextContent(html) == QStringLiteral("DESIGN CAPACITY 5 mWh") ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
#endif
}

TEST(BatteryReport, ReportTextOfEachSource)
{
    EXPECT_EQ(batteryReportText(platform::BatteryReport { false, std::nullopt }), QStringLiteral("There was an error"));
    // A tool that failed gives the fixed sentence even when it left bytes behind, so a partial
    // report is not read.
    EXPECT_EQ(batteryReportText(platform::BatteryReport { false, QByteArray("DESIGN CAPACITY 5 mWh") }),
        QStringLiteral("There was an error"));
    // Here the tool succeeded but its report could not be read. The text is empty, on which
    // extractBattery throws, whereas the fixed sentence gives ToolFailed.
    EXPECT_EQ(batteryReportText(platform::BatteryReport { true, std::nullopt }), QString()) << "unreadable file";
    // The byte 0xff cannot occur in UTF-8. One such byte discards the whole text; it is not
    // replaced by a substitute character.
    EXPECT_EQ(reportText(QByteArray("DESIGN CAPACITY 5 mWh \xff")), QString()) << "not UTF-8";
    // The leading byte order mark is dropped, and the text of neighbouring paragraphs is joined
    // with nothing between them.
    EXPECT_EQ(reportText(QByteArray("\xef\xbb\xbf<p>DESIGN CAPACITY</p><p>1,250 mWh</p>")),
        QStringLiteral("DESIGN CAPACITY1,250 mWh"));
    EXPECT_EQ(extractBattery(QStringLiteral("There was an error")).kind, BatteryReading::Kind::ToolFailed);
    // The text made on Linux is read as it is: nothing in it is markup.
    EXPECT_EQ(batteryReportText(platform::BatteryReport { true, QByteArray(" DESIGN &amp; <p>5 mWh"), false }),
        QStringLiteral(" DESIGN &amp; <p>5 mWh"));
    EXPECT_EQ(batteryReportText(platform::BatteryReport { true, QByteArray("DESIGN \xff"), false }), QString())
        << "not UTF-8";
}

TEST(BatteryReport, Extraction)
{
    // Health is full charge times 100 over design, cut to a whole number: 49.9 of 100 gives 49,
    // and 1,100 of 1,000 gives 110, as nothing caps it at 100. The two labels may come in either
    // order. Commas are dropped but a full stop is kept, so 1.250 with 1,093 gives 1093 / 1.25 *
    // 100 = 87440.
    const struct {
        const char *text;
        bool fails;
        double design;
        qint64 health;
    } cases[] = {
        { "DESIGN CAPACITY 1,250 mWh FULL CHARGE CAPACITY 1,093 mWh", false, 1250, 87 },
        { "FULL CHARGE CAPACITY\n 40,000 mWh\nDESIGN CAPACITY\n 50,000 mWh", false, 50000, 80 },
        { "DESIGN CAPACITY 100 mWh FULL CHARGE CAPACITY 50 mWh", false, 100, 50 },
        { "DESIGN CAPACITY 100 mWh FULL CHARGE CAPACITY 49.9 mWh", false, 100, 49 },
        { "DESIGN CAPACITY 1,000 mWh FULL CHARGE CAPACITY 1,100 mWh", false, 1000, 110 },
        // A full stop between thousands is read as the decimal point.
        { "DESIGN CAPACITY 1.250 mWh FULL CHARGE CAPACITY 1.093 mWh", false, 1.25, 87 },
        { "DESIGN CAPACITY 1.250 mWh FULL CHARGE CAPACITY 1,093 mWh", false, 1.25, 87440 },
        { "DESIGN CAPACITY 0 mWh FULL CHARGE CAPACITY 1,093 mWh", true, 0, 0 },
        { "DESIGN CAPACITY 0 mWh FULL CHARGE CAPACITY 0 mWh", true, 0, 0 },
        { "FULL CHARGE CAPACITY 1,093 mWh", true, 0, 0 },
        { "DESIGN CAPACITY 1,250 mWh", true, 0, 0 },
        { "DESIGN CAPACITY 1 250 mWh FULL CHARGE CAPACITY 1,093 mWh", true, 0, 0 },
        { "DESIGN CAPACITY - mWh FULL CHARGE CAPACITY 1,093 mWh", true, 0, 0 },
        { "", true, 0, 0 },
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        if (c.fails) {
            // A missing label, a number split by a space and a design of zero, which would be a
            // divisor, end in an exception rather than a reading. The zeros in these rows are
            // fillers and are not compared.
            EXPECT_THROW(extractBattery(text), BatteryReportError) << c.text;
            continue;
        }
        const BatteryReading reading = extractBattery(text);
        EXPECT_EQ(reading.kind, BatteryReading::Kind::Measured) << c.text;
        EXPECT_DOUBLE_EQ(reading.designCapacity, c.design) << c.text;
        EXPECT_EQ(reading.health, c.health) << c.text;
    }
}

TEST(BatteryReport, PowerSupplyFolderWrittenInTheReportShape)
{
    PowerSupplyFolder folder;
    EXPECT_EQ(platform::powerSupplyReportText(folder.path()), QStringLiteral("No batteries are currently installed"));
    folder.add(QStringLiteral("AC"), QStringLiteral("online"), "1");
    // Supplies that give charge instead of energy are converted through the design voltage: 4 Ah *
    // 11.1 V = 44.4 Wh, written as 44,400 mWh, and 3 Ah * 11.1 V = 33,300 mWh.
    folder.add(QStringLiteral("BAT1"), QStringLiteral("charge_full_design"), "4000000"); // µAh
    folder.add(QStringLiteral("BAT1"), QStringLiteral("charge_full"), "3000000");
    folder.add(QStringLiteral("BAT1"), QStringLiteral("voltage_min_design"), "11100000"); // µV
    // Added after BAT1 but expected first, so the text must not depend on the order of creation.
    // Micro-watt-hours are divided by 1,000: 1,250,000 becomes 1,250 mWh.
    folder.add(QStringLiteral("BAT0"), QStringLiteral("energy_full_design"), "1250000"); // µWh
    folder.add(QStringLiteral("BAT0"), QStringLiteral("energy_full"), "1093000");
    folder.add(QStringLiteral("BAT2"), QStringLiteral("energy_full"), "1000"); // no design: skipped
    const QString text = platform::powerSupplyReportText(folder.path());
    EXPECT_EQ(text,
        QStringLiteral("DESIGN CAPACITY 1,250 mWh FULL CHARGE CAPACITY 1,093 mWh "
                       "DESIGN CAPACITY 44,400 mWh FULL CHARGE CAPACITY 33,300 mWh"));
    const BatteryReading reading = extractBattery(reportText(text.toUtf8()));
    EXPECT_EQ(reading.designCapacity, 1250) << "the first battery, as in powercfg's report";
    EXPECT_EQ(reading.health, 87);
}

class BatteryStep : public DataFolderTest { };

TEST_F(BatteryStep, SetsTheBatteryFieldsOrLogsTheFailure)
{
    const platform::Os saved = platform::current();
    platform::setCurrentForTesting(platform::Os::Linux);
    // Nothing is expected to listen on port 1 of the local machine, so the post fails without
    // leaving it.
    const ApiHost unreachable(QStringLiteral("http://127.0.0.1:1"));
    {
        PowerSupplyFolder folder;
        Api api;
        QCoro::waitFor(runBatteryStep(api));
        EXPECT_FALSE(api.hasBattery);
        EXPECT_TRUE(records::Logger::messages().isEmpty()) << "no battery is not a failure";
    }
    {
        PowerSupplyFolder folder;
        folder.add(QStringLiteral("BAT0"), QStringLiteral("energy_full_design"), "1250000");
        folder.add(QStringLiteral("BAT0"), QStringLiteral("energy_full"), "1093000");
        Api api;
        QCoro::waitFor(runBatteryStep(api)); // the record fails to send: ignored
        EXPECT_TRUE(api.hasBattery);
        EXPECT_EQ(api.batteryHealth, 87);
        EXPECT_EQ(api.batteryDesignCapacity, 1250);
        EXPECT_TRUE(records::Logger::messages().isEmpty());
    }
    {
        PowerSupplyFolder folder;
        // A design of zero is not treated like a missing one, which would be skipped: it reaches
        // the extraction, which throws, and the step turns that into one log message.
        folder.add(QStringLiteral("BAT0"), QStringLiteral("energy_full_design"), "0");
        folder.add(QStringLiteral("BAT0"), QStringLiteral("energy_full"), "1093000");
        Api api;
        // A value set beforehand shows that a failed step leaves the old health in place instead
        // of clearing it.
        api.batteryHealth = 55;
        QCoro::waitFor(runBatteryStep(api));
        EXPECT_FALSE(api.hasBattery);
        EXPECT_EQ(api.batteryHealth, 55);
        ASSERT_EQ(records::Logger::messages().size(), 1);
        EXPECT_TRUE(records::Logger::messages().at(0).startsWith(
            QStringLiteral("The battery information couldn't be gathered ")))
            << records::Logger::messages().at(0).toStdString();
    }
    platform::setCurrentForTesting(saved);
}

TEST(BatteryRecord, PostedByteForByte)
{
    testApplication();
    QTcpServer server;
    // With no port given the system picks a free one, so serverPort() is meaningful only after
    // this call.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray received;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, [&received, socket] {
            // A request may arrive in pieces, with readyRead emitted for each, so the bytes are
            // gathered and the answer waits until the expected body is complete. A body that
            // differs gets no answer.
            received += socket->readAll();
            const qsizetype headerEnd = received.indexOf("\r\n\r\n");
            if (headerEnd < 0
                || !received.contains("\r\n\r\nid_battery=0&chargingStatus=2&remainingCapacity=1250&health=87"))
                return;
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 7\r\nConnection: close\r\n\r\nstored!");
            // Qt sends the bytes still waiting to be written before it closes the connection, so
            // the answer is not cut off.
            socket->disconnectFromHost();
        });
    });
    const ApiHost local(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));
    Api api;
    api.batteryDesignCapacity = 1250;
    api.batteryHealth = 87;
    // The remainingCapacity field carries the design capacity, whatever its name suggests.
    EXPECT_EQ(batteryRecordBody(api), QByteArray("id_battery=0&chargingStatus=2&remainingCapacity=1250&health=87"));

    // An exception becomes the answer text, so a failed post shows its reason in the comparison
    // below. The coroutine reads `api` through the lambda object, a temporary that lives until
    // waitFor returns; starting the task in an earlier statement would leave it dangling.
    const QString answer = QCoro::waitFor([&api]() -> QCoro::Task<QString> {
        try {
            co_return co_await postBatteryRecord(api);
        } catch (const std::exception &error) {
            co_return QString::fromUtf8(error.what());
        }
    }());
    EXPECT_EQ(answer, QStringLiteral("Response data: stored!"));

    const qsizetype headerEnd = received.indexOf("\r\n\r\n");
    ASSERT_GT(headerEnd, 0);
    // Splitting at the line feed leaves the carriage return on the end of each line, which is why
    // the expected lines end in \r.
    const QList<QByteArray> lines = received.left(headerEnd).split('\n');
    EXPECT_EQ(lines.at(0), QByteArray("POST /index.php/api/saveBatteryRecord HTTP/1.1\r"));
    EXPECT_TRUE(lines.contains("Content-Type: application/x-www-form-urlencoded; charset=utf-8\r"))
        << received.toStdString();
    // The four fields take 12, 16, 22 and 9 bytes, and the three ampersands bring the body to 62.
    EXPECT_TRUE(lines.contains("Content-Length: 62\r")) << received.toStdString();
    EXPECT_EQ(
        received.mid(headerEnd + 4), QByteArray("id_battery=0&chargingStatus=2&remainingCapacity=1250&health=87"));
}

TEST(BatteryRecord, AnswersOtherThan200AndNoAnswer)
{
    testApplication();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, [socket] {
            socket->readAll();
            socket->write("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\nConnection: close\r\n\r\noops");
            socket->disconnectFromHost();
        });
    });
    // Keeps the two failures apart: an answer with another status returns a fixed text and drops
    // the body, while no connection at all throws. The exception's own text is not compared.
    const auto post = [](const Api &api) -> QCoro::Task<QString> {
        try {
            co_return co_await postBatteryRecord(api);
        } catch (const std::exception &) {
            co_return QString::fromLatin1("thrown");
        }
    };
    Api api;
    {
        const ApiHost local(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));
        EXPECT_EQ(QCoro::waitFor(post(api)), QStringLiteral("Failed to load data"));
    }
    {
        const ApiHost refused(QStringLiteral("http://127.0.0.1:1"));
        EXPECT_EQ(QCoro::waitFor(post(api)), QStringLiteral("thrown"));
    }
}

class BatteryPanelLog : public DataFolderTest { };

TEST_F(BatteryPanelLog, LogsTheBatteryEntryOnlyWhenTheStepFoundABattery)
{
    const platform::Os saved = platform::current();
    platform::setCurrentForTesting(platform::Os::Linux);
    PowerSupplyFolder folder;
    folder.add(QStringLiteral("BAT0"), QStringLiteral("energy_full_design"), "1000000");
    folder.add(QStringLiteral("BAT0"), QStringLiteral("energy_full"), "650000");
    records::DataLogger::clearMessages();

    Api api;
    // The panel measures for itself, 650,000 of 1,000,000 being 65 percent, even while hasBattery
    // is false. That flag decides whether the entry is logged, not whether the panel has data.
    const BatteryPanelData withoutStep = QCoro::waitFor(getBattData(api));
    EXPECT_TRUE(withoutStep.measured);
    EXPECT_EQ(withoutStep.health, 65);
    EXPECT_FALSE(QFile::exists(inData(QStringLiteral("Datalog.json")))) << "hasBattery false: nothing logged";

    api.hasBattery = true;
    QCoro::waitFor(getBattData(api));
    const records::Json log = records::parseJson(read(inData(QStringLiteral("Datalog.json"))).toStdString());
    ASSERT_TRUE(log.contains("batteryData"));
    EXPECT_EQ(log["batteryData"]["batteryHealth"], 65);
    // Checks the order of the keys as well: sorted by name, batteryHealth would come before dOLC.
    EXPECT_EQ(log["batteryData"].begin().key(), "dOLC");
    EXPECT_FALSE(api.batteryHealth) << "the panel never changes the battery fields";

    // A log that cannot be written (a damaged one is kept aside and begun anew): a planted link.
    QFile::remove(inData(QStringLiteral("Datalog.json")));
    // The log has to be removed first, as QFile::link does not replace an existing name. The link
    // points to a file that does not exist, and the save must fail rather than create it.
    ASSERT_TRUE(QFile::link(inData(QStringLiteral("missing.json")), inData(QStringLiteral("Datalog.json"))));
    QCoro::waitFor(getBattData(api));
    ASSERT_EQ(records::Logger::messages().size(), 1);
    EXPECT_TRUE(records::Logger::messages().at(0).startsWith(
        QStringLiteral("----------------------------couldnt save because of \n")));
    records::DataLogger::clearMessages();
    platform::setCurrentForTesting(saved);
}
