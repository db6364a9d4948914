// `zovrek metrics` and `zovrek collect --textfile` through the real program, checked by the
// tools a monitoring setup uses: promtool, and node_exporter's textfile collector scraped
// over HTTP on 127.0.0.1.
#include "support/zovrek_run.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {

// A folder of recorded smartctl answers, which the tests hand to the program as its capture in
// place of the machine's own drives.
const QString fixtureDrives = QStringLiteral(ZOVREK_FIXTURES "/smartctl");

// Gives the path of the first name found on the search path, since a tool may be installed under
// different names, or an empty string when there is none.
QString findTool(const QStringList &names)
{
    for (const QString &name : names) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// promtool's verdict on an exposition: its exit code and what it said.
std::pair<int, QByteArray> promtoolCheck(const QString &promtool, const QByteArray &exposition)
{
    QProcess check;
    // Complaints on the error channel are then part of the text that readAll returns.
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(promtool, { QStringLiteral("check"), QStringLiteral("metrics") });
    check.write(exposition);
    // promtool reads its input to the end. Without this it would go on waiting for more, and the
    // check would run into the time limit.
    check.closeWriteChannel();
    // -1 differs from the 0 the tests expect, so a hanging promtool fails the test with this text
    // as the reason.
    if (!check.waitForFinished(60000))
        return { -1, "promtool did not finish" };
    return { check.exitCode(), check.readAll() };
}

// Declares the variable in the test itself and skips the test when the tool is missing. It must
// stand directly in a test body, because GTEST_SKIP returns from the function it is in. A list of
// several names needs round brackets, as in QStringList({ "a", "b" }), since the preprocessor
// splits arguments at commas that only braces enclose.
#define REQUIRE_TOOL(variable, names, package)                                                                         \
    const QString variable = findTool(names);                                                                          \
    if (variable.isEmpty())                                                                                            \
    GTEST_SKIP() << "not installed: " << package << " (scripts/setup.sh installs it)"

// Health of each drive by its disk label, from the samples of an exposition.
std::map<std::string, double> healthByDisk(const QByteArray &exposition)
{
    // The label part is greedy and so runs to the last "} " of the line, which keeps a brace
    // inside a label value from ending it early. The multiline option lets ^ and $ match at each
    // line.
    static const QRegularExpression sample(
        QStringLiteral(R"(^zovrek_drive_health_percent\{(.*)\} (\S+)$)"), QRegularExpression::MultilineOption);
    // The label may stand anywhere in the list, because node_exporter need not keep the order
    // zovrek wrote. The start or comma before it keeps it from matching the tail of a longer label
    // name.
    static const QRegularExpression disk(QStringLiteral(R"((?:^|,)disk="([^"]*)\")"));
    std::map<std::string, double> health;
    auto matches = sample.globalMatch(QString::fromUtf8(exposition));
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QRegularExpressionMatch diskMatch = disk.match(match.captured(1));
        EXPECT_TRUE(diskMatch.hasMatch()) << match.captured(0).toStdString();
        health[diskMatch.captured(1).toStdString()] = match.captured(2).toDouble();
    }
    return health;
}

// Takes the health figures from the program's own status output, so the tests compare two commands
// on the same capture instead of repeating numbers. Each drive in the capture needs a numeric
// health, since get<double> throws on a null. The exit code is checked with EXPECT because ASSERT
// cannot be used in a function that returns a value.
std::map<std::string, double> statusHealthByDisk(const QString &capture, const QString &programData)
{
    const ZovrekRun status = runZovrek({ QStringLiteral("status"), QStringLiteral("--json") }, capture, programData);
    EXPECT_EQ(status.exitCode, 0) << status.err.toStdString();
    std::map<std::string, double> health;
    for (const auto &drive : nlohmann::json::parse(status.out.toStdString()))
        health[drive.at("disk").get<std::string>()] = drive.at("health").get<double>();
    return health;
}

// Empty parts are skipped, so the line feed at the end of the text adds no empty line.
QStringList linesOf(const QByteArray &text)
{
    return QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(MetricsCommand, FixtureDrivesPassPromtoolWithTheHealthStatusGives)
{
    REQUIRE_TOOL(promtool, QStringList { "promtool" }, "prometheus");
    QTemporaryDir programData;
    const ZovrekRun run = runZovrek({ QStringLiteral("metrics") }, fixtureDrives, programData.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    const auto [verdict, said] = promtoolCheck(promtool, run.out);
    EXPECT_EQ(verdict, 0) << said.toStdString();
    // promtool must also be silent, so that a remark on names or help texts counts as a failure
    // too.
    EXPECT_TRUE(said.isEmpty()) << said.toStdString();

    const std::map<std::string, double> expected = statusHealthByDisk(fixtureDrives, programData.path());
    // Without this, two empty maps would be equal and the comparison below would prove nothing.
    ASSERT_EQ(expected.size(), 9u);
    EXPECT_EQ(healthByDisk(run.out), expected);
    // The leading line feed limits the count to samples, since in HELP and TYPE lines the name
    // follows a word. The first sample has those two lines above it, so it is counted as well.
    EXPECT_EQ(run.out.count("\nzovrek_drive_info{"), 9);
    EXPECT_TRUE(run.out.contains("zovrek_drive_info{disk=\"0\",serial=\"Z501MAQ5\",device=\"sdb\","
                                 "model=\"ST3000DM001-1ER166\",type=\"HDD\",size=\"3001 GB\",firmware=\"CC26\"} 1\n"))
        << run.out.toStdString();
    // 6 * 256 + 6 * 16 + 8 = 1640.
    EXPECT_TRUE(run.out.contains("zovrek_drive_attribute_raw{disk=\"0\",serial=\"Z501MAQ5\",device=\"sdb\",id=\"197\","
                                 "name=\"Current Pending Sector Count\"} 1640\n"))
        << "the raw text 668 is hexadecimal";
    EXPECT_TRUE(run.out.contains("\nzovrek_collect_success 1\n"));
    // Checked after both runs, so the status run on the same folder has not created it either.
    EXPECT_FALSE(QDir(programData.path()).exists(QStringLiteral("Zovrek"))) << "metrics writes nothing";
}

TEST(MetricsCommand, QuotesBackslashesAndLineBreaksInNamesAreEscaped)
{
    REQUIRE_TOOL(promtool, QStringList { "promtool" }, "prometheus");
    QTemporaryDir capture;
    QTemporaryDir programData;
    // The file is copied into a folder of its own, so it is the only drive and becomes disk 0.
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(ZOVREK_FIXTURES "/metrics/handmade-kingston-quotes-backslashes-line-breaks.json"),
            capture.filePath(QStringLiteral("drive.json"))));
    const ZovrekRun run = runZovrek({ QStringLiteral("metrics") }, capture.path(), programData.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto [verdict, said] = promtoolCheck(promtool, run.out);
    EXPECT_EQ(verdict, 0) << said.toStdString() << run.out.toStdString();
    // The raw parts show the backslashes just as the program writes them. The accented letter
    // needs escapes, which a raw string does not interpret, so it stands in an ordinary literal
    // between them.
    EXPECT_TRUE(run.out.contains(
        R"(zovrek_drive_info{disk="0",serial="50026B\\\"77\n8",device="sda",model="KINGSTON \"SA400\" \\ 120G\nrev)"
        "\xC3\xA9"
        R"(",type="Sata SSD",size="120 GB",firmware="REDACTED"} 1)"))
        << run.out.toStdString();
    // The same serial in an ordinary literal, where each backslash of the output is doubled.
    EXPECT_TRUE(run.out.contains(
        "zovrek_drive_health_percent{disk=\"0\",serial=\"50026B\\\\\\\"77\\n8\",device=\"sda\"} 98\n"));
}

TEST(MetricsCommand, NoDrivesGiveTheCollectMetricsAlone)
{
    REQUIRE_TOOL(promtool, QStringList { "promtool" }, "prometheus");
    QTemporaryDir capture;
    QTemporaryDir programData;
    // An empty capture is no failure for this command: it exits with 0 and reports success. The
    // collect command treats the same folder as a failed collection, as the last test here shows.
    const ZovrekRun run = runZovrek({ QStringLiteral("metrics") }, capture.path(), programData.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto [verdict, said] = promtoolCheck(promtool, run.out);
    EXPECT_EQ(verdict, 0) << said.toStdString();
    QStringList samples;
    for (const QString &line : linesOf(run.out)) {
        // What stands before the first space is the bare name, as these two samples have no
        // labels. Comparing the list fixes their order as well and rules out any drive sample.
        if (!line.startsWith(QLatin1Char('#')))
            samples.append(line.section(QLatin1Char(' '), 0, 0));
    }
    EXPECT_EQ(samples, (QStringList { "zovrek_collect_success", "zovrek_collect_timestamp_seconds" }));
    EXPECT_TRUE(run.out.contains("\nzovrek_collect_success 1\n"));
}

// The drive's own verdict as status --json gives it: failing (overall, or an attribute or NVMe
// warning failing now) is 1, passed is 0.
TEST(MetricsCommand, SmartFailedIsTheDrivesOwnVerdict)
{
    QTemporaryDir capture;
    QTemporaryDir programData;
    // The copies are named a to c, so the drives come out as disks 0 to 2 with the Samsung as disk
    // 2, as the expected map below relies on.
    const std::pair<const char *, const char *> files[] = {
        { ZOVREK_FIXTURES "/smartctl-hand-edited/hdd-wdc-wd181kryz-hand-edited-failed-on-5.json", "a.json" },
        { ZOVREK_FIXTURES "/smartctl-hand-edited/nvme-crucial-p2-hand-edited-critical-warning-4.json", "b.json" },
        { ZOVREK_FIXTURES "/smartctl/ssd-samsung-860evo.json", "c.json" },
    };
    for (const auto &[from, to] : files)
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(from), capture.filePath(QString::fromUtf8(to)))) << from;
    const ZovrekRun status
        = runZovrek({ QStringLiteral("status"), QStringLiteral("--json") }, capture.path(), programData.path());
    ASSERT_EQ(status.exitCode, 0) << status.err.toStdString();
    std::map<std::string, std::string> expected;
    for (const auto &drive : nlohmann::json::parse(status.out.toStdString())) {
        // A drive counts as failing by its overall verdict or by a single entry in its failing
        // list, even when the overall verdict says passed.
        const bool failing = drive.at("verdict") == "failed" || !drive.at("failing").empty();
        // A verdict that is neither gives an empty text here. The metrics have no sample for such
        // a drive, so the maps would differ and the test would show it.
        expected[drive.at("disk").get<std::string>()] = failing ? "1" : drive.at("verdict") == "passed" ? "0" : "";
    }
    // The values are also written out, because two commands that were wrong in the same way would
    // still agree.
    EXPECT_EQ(expected, (std::map<std::string, std::string> { { "0", "1" }, { "1", "1" }, { "2", "0" } }));

    const ZovrekRun run = runZovrek({ QStringLiteral("metrics") }, capture.path(), programData.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // This reads the program's own output, where disk is the first label, so the pattern can be
    // stricter than the one in healthByDisk.
    static const QRegularExpression sample(
        QString::fromLatin1("^zovrek_drive_smart_failed\\{disk=\"([^\"]*)\",.*\\} (\\S+)$"),
        QRegularExpression::MultilineOption);
    std::map<std::string, std::string> served;
    auto matches = sample.globalMatch(QString::fromUtf8(run.out));
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        served[match.captured(1).toStdString()] = match.captured(2).toStdString();
    }
    EXPECT_EQ(served, expected) << run.out.toStdString();
}

// What a dashboard of the nine fixture drives reads in one scrape: every drive by its kernel
// name, the NVMe drives' health log apart from the ATA attributes (NVMe entry 5 is the life
// used, ATA 5 reallocated sectors), and the figures every drive has alike.
TEST(MetricsCommand, NvmeAndAtaDrivesInOneScrapeWithTheDashboardFigures)
{
    QTemporaryDir programData;
    const ZovrekRun run = runZovrek({ QStringLiteral("metrics") }, fixtureDrives, programData.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    std::map<std::string, int> samplesByFamily;
    QStringList nvmeAttributeLines;
    for (const QString &line : linesOf(run.out)) {
        if (line.startsWith(QLatin1Char('#')))
            continue;
        // A sample without labels has no brace, so the first cut leaves the whole line and the
        // second one, at the space, gives the name.
        const QString name = line.section(QLatin1Char('{'), 0, 0).section(QLatin1Char(' '), 0, 0);
        ++samplesByFamily[name.toStdString()];
        if (name.startsWith(QLatin1String("zovrek_drive_"))) {
            // The pattern itself contains a closing bracket followed by a quote, which would end a
            // plain raw string, hence the re delimiter.
            EXPECT_TRUE(
                line.contains(QRegularExpression(QStringLiteral(R"re(,device="(sd[a-z]|ada3|nvme0|nvme0n1)")re"))))
                << line.toStdString();
        }
        // The lines are collected rather than counted, so a failure prints the ones that do not
        // belong.
        if (name.startsWith(QLatin1String("zovrek_drive_attribute_")) && line.contains(QLatin1String("device=\"nvme")))
            nvmeAttributeLines.append(line);
    }
    EXPECT_EQ(nvmeAttributeLines, QStringList {});
    // These are the figures each of the nine drives must have, whichever kind it is.
    for (const char *family : { "zovrek_drive_info", "zovrek_drive_active", "zovrek_drive_health_percent",
             "zovrek_drive_health_ratio", "zovrek_drive_capacity_bytes", "zovrek_drive_power_on_seconds" })
        EXPECT_EQ(samplesByFamily[family], 9) << family;
    EXPECT_EQ(samplesByFamily["zovrek_drive_media_errors"], 3) << "the three NVMe drives";
    EXPECT_EQ(samplesByFamily["zovrek_drive_life_used_ratio"], 7) << "the SSDs that report wear";
    // More than ten health-log entries a drive on average, without tying the test to the exact
    // number.
    EXPECT_GT(samplesByFamily["zovrek_drive_nvme_health_value"], 3 * 10);
    // Each text ends in a line feed, so a value cannot match the start of a longer one: "} 8"
    // alone would also be found in "} 80".
    for (const char *sample : {
             "zovrek_drive_nvme_health_value{disk=\"3\",serial=\"S466NX0M776250H\",device=\"nvme0\","
             "name=\"Media and Data Integrity Errors\"} 7\n",
             "zovrek_drive_pending_sectors{disk=\"0\",serial=\"Z501MAQ5\",device=\"sdb\"} 1640\n",
             "zovrek_drive_reallocated_sectors{disk=\"0\",serial=\"Z501MAQ5\",device=\"sdb\"} 8\n",
             "zovrek_drive_capacity_bytes{disk=\"0\",serial=\"Z501MAQ5\",device=\"sdb\"} 3000592982016\n",
             "zovrek_drive_health_ratio{disk=\"0\",serial=\"Z501MAQ5\",device=\"sdb\"} 0.01\n",
         })
        EXPECT_TRUE(run.out.contains(sample)) << sample << run.out.toStdString();
}

// Every device refused: nothing was read, and the monitoring and the exit code say so.
TEST(MetricsCommand, NoDriveReadableIsAFailedCollection)
{
    QTemporaryDir work;
    QFile plan(work.filePath(QStringLiteral("plan.txt")));
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    plan.write("/dev/sda answer handmade-permission-denied.json 2\n"
               "/dev/sdb answer handmade-permission-denied.json 2\n");
    // Closing writes out what is still buffered, so the whole plan is on disk before the program
    // starts.
    plan.close();
    QProcess zovrek;
    zovrek.setProcessEnvironment(fakeLivePassEnvironment(work.filePath(QStringLiteral("data")), plan.fileName()));
    zovrek.start(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), { QStringLiteral("metrics") });
    ASSERT_TRUE(zovrek.waitForFinished(120000));
    const QByteArray out = zovrek.readAllStandardOutput();
    const QByteArray err = zovrek.readAllStandardError();
    // The exposition still goes to standard output although the command fails, so a caller that
    // keeps the output sees the 0 and one that looks at the exit code sees the 1.
    EXPECT_EQ(zovrek.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(out.contains("\nzovrek_collect_success 0\n")) << out.toStdString();
    EXPECT_TRUE(err.contains(
        "zovrek: metrics: the drives could not be read: Zovrek needs administrator rights to read the drives."))
        << err.toStdString();
}

TEST(MetricsCommand, ArgumentsAreCheckedLikeEveryCommand)
{
    // The option needs exactly one folder with a name: none, an empty one and a repeated one give
    // the same message. A stray word after a valid folder is reported as an unexpected argument
    // instead.
    const struct {
        QStringList arguments;
        const char *error;
    } cases[] = {
        { { "metrics", "--json" }, "zovrek: metrics: unexpected argument '--json'\n" },
        { { "collect", "--textfile" }, "zovrek: collect: --textfile takes one folder\n" },
        { { "collect", "--textfile", "" }, "zovrek: collect: --textfile takes one folder\n" },
        { { "collect", "--textfile", "a", "--textfile", "b" }, "zovrek: collect: --textfile takes one folder\n" },
        { { "collect", "--textfile", "a", "now" }, "zovrek: collect: unexpected argument 'now'\n" },
    };
    QTemporaryDir programData;
    for (const auto &c : cases) {
        const ZovrekRun run = runZovrek(c.arguments, fixtureDrives, programData.path());
        // Wrong arguments give 2, apart from the 1 of a command that was understood but failed.
        EXPECT_EQ(run.exitCode, 2) << c.arguments.join(' ').toStdString();
        // Comparing the whole error text shows that nothing else is printed, neither a second
        // message nor a usage text.
        EXPECT_EQ(run.err.toStdString(), c.error);
        EXPECT_TRUE(run.out.isEmpty());
    }
}

// A free port on 127.0.0.1, asked of the system and given back for the exporter to take.
quint16 freePort()
{
    QTcpServer server;
    // Without a port given, listen lets the system choose one. The server is closed when the
    // function returns, which frees the port again. 0 stands for failure, and the caller checks
    // for it.
    if (!server.listen(QHostAddress::LocalHost))
        return 0;
    return server.serverPort();
}

// One HTTP GET on 127.0.0.1; empty when nothing answers.
QByteArray httpGet(quint16 port, const QByteArray &path)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return {};
    // With HTTP/1.0 the server closes the connection after its answer. That ends the read loop at
    // once, where a connection kept open would hold it for the full five seconds.
    socket.write("GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray response;
    while (socket.waitForReadyRead(5000))
        response += socket.readAll();
    // Takes what arrived between the last read and the end of the loop.
    response += socket.readAll();
    const qsizetype bodyStart = response.indexOf("\r\n\r\n");
    // An answer with another status or without a complete header counts as no answer, so the
    // caller simply tries again.
    if (!response.startsWith("HTTP/1.") || !response.contains(" 200 ") || bodyStart < 0)
        return {};
    // The body begins after the four characters of the blank line that ends the header.
    return response.mid(bodyStart + 4);
}

TEST(CollectTextfile, NodeExporterServesEveryDriveWithTheHealthStatusGives)
{
    REQUIRE_TOOL(exporter, QStringList({ "prometheus-node-exporter", "node_exporter" }), "prometheus-node-exporter");
    QTemporaryDir textfiles;
    QTemporaryDir programData;
    const ZovrekRun run = runZovrek({ QStringLiteral("collect"), QStringLiteral("--textfile"), textfiles.path() },
        fixtureDrives, programData.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Hidden files are listed too, so a temporary file left beside the finished one would fail the
    // test.
    EXPECT_EQ(QDir(textfiles.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "zovrek.prom" });
    EXPECT_TRUE(QFile::exists(programData.filePath(QStringLiteral("Zovrek/History.db"))))
        << "the collection itself ran as well";
    EXPECT_TRUE(QFile::exists(programData.filePath(QStringLiteral("Zovrek/Datalog.json"))));
    EXPECT_FALSE(QFile::exists(programData.filePath(QStringLiteral("Zovrek/Zovrek.json"))))
        << "registration is the window's";

    const quint16 port = freePort();
    ASSERT_NE(port, 0);
    QProcess nodeExporter;
    nodeExporter.setProcessChannelMode(QProcess::MergedChannels);
    // With the default collectors off, the scrape does not depend on the machine the test runs on.
    nodeExporter.start(exporter,
        { QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(port), QStringLiteral("--collector.disable-defaults"),
            QStringLiteral("--collector.textfile"),
            QStringLiteral("--collector.textfile.directory=%1").arg(textfiles.path()) });
    ASSERT_TRUE(nodeExporter.waitForStarted(10000));
    QByteArray scraped;
    // The exporter needs a moment before it listens, so up to 100 tries are made with a tenth of a
    // second between them. The loop ends early once something was scraped or the process is gone.
    for (int attempt = 0; attempt < 100 && scraped.isEmpty() && nodeExporter.state() == QProcess::Running; ++attempt) {
        scraped = httpGet(port, "/metrics");
        if (scraped.isEmpty())
            QThread::msleep(100);
    }
    // The exporter is stopped before the result is checked, so its complete output is there for
    // the failure message.
    nodeExporter.terminate();
    nodeExporter.waitForFinished(10000);
    ASSERT_FALSE(scraped.isEmpty()) << "node_exporter did not answer: " << nodeExporter.readAll().toStdString();

    // The exporter's own word that it could read and parse the file. A file it rejects would
    // otherwise show only as missing samples.
    EXPECT_TRUE(scraped.contains("\nnode_textfile_scrape_error 0\n")) << scraped.toStdString();
    const std::map<std::string, double> expected = statusHealthByDisk(fixtureDrives, programData.path());
    ASSERT_EQ(expected.size(), 9u);
    EXPECT_EQ(healthByDisk(scraped), expected);
    EXPECT_TRUE(scraped.contains("\nzovrek_collect_success 1\n"));
}

// What a wrong folder looks like to a technician: one line, exit 1, no file, no work done.
TEST(CollectTextfile, AFolderThatCannotTakeTheFileFailsAtOnce)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    // A temporary folder is open to its owner alone. Others need to read and pass through it here,
    // or the nobody user could not reach the folder inside and would be refused for a different
    // reason.
    QFile::setPermissions(base.path(), QFile::permissions(base.path()) | QFile::ExeOther | QFile::ReadOther);
    QFile plainFile(base.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    const QString readOnly = base.filePath(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkdir(readOnly));
    // The owner has no write permission either, so the folder also refuses an ordinary user who
    // runs the test.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    // Root may write anywhere: the refused folder is tried as the nobody user.
    const int nobody = geteuid() == 0 ? 65534 : -1;
    // A user of -1 keeps the one running the test. Only the folder refused by its permissions
    // needs another, and only under root.
    const struct {
        QString folder;
        int asUser;
        const char *reason;
    } cases[] = {
        { base.filePath(QStringLiteral("missing")), -1, "does not exist" },
        { plainFile.fileName(), -1, "is not a folder" },
        { readOnly, nobody, "is not writable" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        QTemporaryDir programData;
        // The run as nobody has to get into this folder as well, so that the refusal comes from
        // the textfile folder and not from here.
        QFile::setPermissions(programData.path(), QFile::permissions(programData.path()) | QFile::ExeOther);
        const ZovrekRun run = runZovrek({ QStringLiteral("collect"), QStringLiteral("--textfile"), c.folder },
            fixtureDrives, programData.path(), QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), c.asUser);
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("zovrek: collect: the metrics cannot be written: ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
        // One line feed in all means exactly one line of error.
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(QDir(c.folder).filePath(QStringLiteral("zovrek.prom"))));
        // The folder is therefore checked before the collection begins, not when the finished text
        // is to be written.
        EXPECT_FALSE(QDir(programData.path()).exists(QStringLiteral("Zovrek"))) << "nothing else was done";
    }
    // The refused folder must be left empty, hidden files included, so no attempt at writing
    // leaves a trace.
    EXPECT_EQ(QDir(readOnly).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList {});
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// `collect --textfile` of the live system as smartctl and lsblk stand-ins answer it after the
// plan (tests/fixtures/native/fake-smartctl-plan.sh); the runs of smartctl land in runs.txt.
struct LiveCollect {
    QTemporaryDir work;
    // Built from work, which has to be declared first because members are initialized in the order
    // of their declaration.
    QString textfiles = work.filePath(QStringLiteral("textfiles"));

    LiveCollect() { QDir().mkpath(textfiles); }

    // Gives the program's exit code, or -2 when the plan could not be written and -1 when the
    // program did not finish within two minutes. Only a finished run replaces err.
    int run(const QByteArray &plan)
    {
        // Opening for writing empties the file, so each run follows its own plan and not the one
        // before it.
        QFile file(work.filePath(QStringLiteral("plan.txt")));
        if (!file.open(QIODevice::WriteOnly) || file.write(plan) != plan.size())
            return -2;
        file.close();
        QProcess zovrek;
        zovrek.setProcessEnvironment(fakeLivePassEnvironment(
            work.filePath(QStringLiteral("data")), file.fileName(), work.filePath(QStringLiteral("runs.txt"))));
        zovrek.start(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"),
            { QStringLiteral("collect"), QStringLiteral("--textfile"), textfiles });
        if (!zovrek.waitForFinished(120000))
            return -1;
        err = zovrek.readAllStandardError();
        return zovrek.exitCode();
    }

    // Empty when there is no textfile, so a check for a sample then fails.
    QByteArray textfile() const
    {
        QFile file(QDir(textfiles).filePath(QStringLiteral("zovrek.prom")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QByteArray err;
};

// The collection and its textfile come from one pass: one scan and one read of each drive.
TEST(CollectTextfile, TheMetricsComeFromTheCollectionsOwnPass)
{
    LiveCollect collect;
    ASSERT_EQ(collect.run("/dev/sda answer ../smartctl/ssd-samsung-860evo.json 0\n"
                          "/dev/sdb answer ../smartctl/hdd-seagate-st3000dm001-pending.json 192\n"),
        0)
        << collect.err.toStdString();

    // The record is compared as a whole and in order, so a second scan or a second full read of a
    // drive would show. The empty entry at the end comes from splitting after the last line feed.
    QFile runs(collect.work.filePath(QStringLiteral("runs.txt")));
    ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
    // Then each drive's self-test log, asked without waking it.
    EXPECT_EQ(runs.readAll().split('\n'),
        (QList<QByteArray> { "--scan-open --json", "--json -x -n standby -d sat /dev/sda",
            "--json -x -n standby -d sat /dev/sdb", "--json -n standby -c -l selftest -d sat /dev/sda",
            "--json -n standby -c -l selftest -d sat /dev/sdb", "" }));
    const QByteArray exposition = collect.textfile();
    EXPECT_EQ(exposition.count("\nzovrek_drive_info{"), 2) << exposition.toStdString();
    EXPECT_TRUE(
        exposition.contains("zovrek_drive_pending_sectors{disk=\"1\",serial=\"Z501MAQ5\",device=\"sdb\"} 1640\n"))
        << exposition.toStdString();
    EXPECT_TRUE(exposition.contains("\nzovrek_collect_success 1\n"));
}

// A failing disk that sleeps at the next collection keeps its series, marked inactive, so its
// alerts hold; the disk read now is active.
TEST(CollectTextfile, ASleepingDriveKeepsItsLastReadingMarkedInactive)
{
    REQUIRE_TOOL(promtool, QStringList { "promtool" }, "prometheus");
    LiveCollect collect;
    ASSERT_EQ(collect.run("/dev/sda answer ../smartctl/ssd-samsung-860evo.json 0\n"
                          "/dev/sdb answer ../smartctl/hdd-seagate-st3000dm001-pending.json 192\n"),
        0)
        << collect.err.toStdString();
    const QByteArray awake = collect.textfile();
    // The same object and the same two drives; only the plan's word for sdb changes from answer to
    // standby.
    ASSERT_EQ(collect.run("/dev/sda answer ../smartctl/ssd-samsung-860evo.json 0\n"
                          "/dev/sdb standby ../smartctl/hdd-seagate-st3000dm001-pending.json 192\n"),
        0)
        << collect.err.toStdString();
    const QByteArray asleep = collect.textfile();
    const auto [verdict, said] = promtoolCheck(promtool, asleep);
    EXPECT_EQ(verdict, 0) << said.toStdString() << asleep.toStdString();

    // Picks the samples with the given label in their order. The active sample is left out because
    // it is the one that must change. HELP and TYPE lines carry no labels and so drop out by
    // themselves.
    const auto seriesOf = [](const QByteArray &exposition, const QByteArray &label) {
        QList<QByteArray> series;
        for (const QByteArray &line : exposition.split('\n')) {
            if (line.contains(label) && !line.startsWith("zovrek_drive_active{"))
                series.append(line);
        }
        return series;
    };
    const QList<QByteArray> before = seriesOf(awake, "device=\"sdb\"");
    // Makes sure that there is something to compare, as two empty lists would be equal too.
    EXPECT_GT(before.size(), 20);
    // Names, labels, values and order must all be the same, so an alert on any of these series
    // sees no gap.
    EXPECT_EQ(seriesOf(asleep, "device=\"sdb\""), before);
    EXPECT_TRUE(awake.contains("zovrek_drive_active{disk=\"1\",serial=\"Z501MAQ5\",device=\"sdb\"} 1\n"));
    EXPECT_TRUE(asleep.contains("zovrek_drive_active{disk=\"1\",serial=\"Z501MAQ5\",device=\"sdb\"} 0\n"))
        << asleep.toStdString();
    EXPECT_TRUE(asleep.contains("zovrek_drive_active{disk=\"0\",serial=\"S3YZNB0KB00864E\",device=\"sda\"} 1\n"))
        << asleep.toStdString();
    // The health of 1 stays on record for the sleeping disk, so an alert on it does not clear just
    // because the disk was not read.
    EXPECT_TRUE(asleep.contains("zovrek_drive_health_percent{disk=\"1\",serial=\"Z501MAQ5\",device=\"sdb\"} 1\n"));
}

// A collection that fails still writes its textfile, so that the monitoring sees the failure.
TEST(CollectTextfile, NoDrivesWritesAFailedCollection)
{
    REQUIRE_TOOL(promtool, QStringList { "promtool" }, "prometheus");
    QTemporaryDir capture;
    QTemporaryDir textfiles;
    QTemporaryDir programData;
    const ZovrekRun run = runZovrek({ QStringLiteral("collect"), QStringLiteral("--textfile"), textfiles.path() },
        capture.path(), programData.path());
    // No drives means exit 1 here, and the file checked below has to exist all the same.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("zovrek: collect: the profile was not written: ")) << run.err.toStdString();
    QFile file(textfiles.filePath(QStringLiteral("zovrek.prom")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray exposition = file.readAll();
    const auto [verdict, said] = promtoolCheck(promtool, exposition);
    EXPECT_EQ(verdict, 0) << said.toStdString();
    EXPECT_TRUE(exposition.contains("\nzovrek_collect_success 0\n")) << exposition.toStdString();
    // With nothing read now and no earlier textfile in the folder, there is no drive sample to
    // write or to carry over.
    EXPECT_FALSE(exposition.contains("zovrek_drive_")) << exposition.toStdString();
}

} // namespace
