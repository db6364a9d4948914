/*
 * Tests the command line at two levels: cli::parseCommandLine in process, by the alternative its
 * result holds, and the built zovrek program as a child process, by its exit code, its two output
 * streams and the PDF it writes. Drive data comes from fixture folders, passed to runZovrek as the
 * capture or set in the environment where a test starts the program itself. JSON output is
 * compared field by field. PDFs are read back through pdftotext, pdfinfo or PdfProbe, so the first
 * two must be installed. Expected counts and positions follow the fixture files, so adding or
 * renaming one there changes them.
 */
#include "app/cli.h"
#include "pdf_probe.h"
#include "support/zovrek_run.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// One command line and the outcome it must parse to. `json` is compared only where the result is a
// cli::Status, so rows for other commands leave it at false.
struct ParseCase {
    QStringList arguments;
    int expectedIndex; // index of the alternative in cli::Command
    bool json = false;
};

TEST(ParseCommandLine, RecognisesCommandsAndRejectsTheRest)
{
    // The numbers follow the order of the alternatives: 0 no arguments, 1 help, 2 version, 3
    // status, 4 a rejected line, 5 collect, 6 report. An alternative inserted in the middle shifts
    // the ones after it. A repeated option and a word too many are rejected, not ignored.
    const ParseCase cases[] = {
        { {}, 0 },
        { { "--help" }, 1 },
        { { "-h" }, 1 },
        { { "--version" }, 2 },
        { { "status" }, 3, false },
        { { "status", "--json" }, 3, true },
        { { "status", "--json", "--json" }, 4 },
        { { "status", "--xml" }, 4 },
        { { "--help", "status" }, 4 },
        { { "--version", "x" }, 4 },
        { { "frobnicate" }, 4 },
        { { "--json" }, 4 },
        { { "collect" }, 5 },
        { { "collect", "now" }, 4 },
        { { "report", "smart", "--output", "a.pdf" }, 6 },
        { { "report", "computer", "--paper", "Letter", "--landscape", "--output", "a.pdf" }, 6 },
        { { "report", "smart" }, 4 }, // no output
        { { "report", "smart", "--paper", "A3", "--output", "a.pdf" }, 4 }, // unknown paper
        { { "report", "smart", "--output" }, 4 },
        { { "report", "smart", "--landscape", "--landscape", "--output", "a.pdf" }, 4 },
        { { "report", "disks", "--output", "a.pdf" }, 4 },
    };
    for (const ParseCase &c : cases) {
        const cli::Command command = cli::parseCommandLine(c.arguments);
        EXPECT_EQ(command.index(), static_cast<size_t>(c.expectedIndex)) << c.arguments.join(' ').toStdString();
        // get_if gives null for the other alternatives, so a row that parsed to the wrong command
        // fails on its index alone.
        if (const auto *status = std::get_if<cli::Status>(&command)) {
            EXPECT_EQ(status->json, c.json);
        }
    }
}

// What one fixture drive must come out as. Rows are matched to drives by position, so their order
// is part of the expectation. The temperature is text because the JSON holds it as a string.
struct ExpectedDrive {
    const char *model;
    double health;
    const char *type;
    const char *temperature;
};

// What smartctl's own fields say a drive is: the protocol, then the rotation rate.
std::string typeBySmartctl(const nlohmann::json &report)
{
    // Both keys must be present: operator[] on a const json object cannot add a missing one.
    const std::string protocol = report["device"]["protocol"];
    if (protocol == "NVMe")
        return "Nvme SSD";
    // -1 keeps a report without a rotation rate apart from a rate of 0. For an ATA drive 7200
    // gives "HDD", 0 gives "Sata SSD" and no rate gives "Unknown".
    const int rotation = report.value("rotation_rate", -1);
    if (protocol == "ATA")
        return rotation > 0 ? "HDD" : rotation == 0 ? "Sata SSD" : "Unknown";
    // For any other protocol a missing rate counts as an SSD, where an ATA drive would be
    // "Unknown".
    return rotation > 0 ? "HDD" : "SSD";
}

// The nine real drives, in file-name order. Each type is the drive's own, whatever was read
// before it: the MX500 and the Intel SSD after three NVMe drives are SATA SSDs.
TEST(StatusCommand, EvaluatesEveryFixtureDriveInLibraryOrder)
{
    // The Intel drive's health is left as a sum: 40786 / 10000.0 is 4.0786, so 100 - 5.0786 - 12
    // gives 82.9214. That fraction is why health is a double here.
    const ExpectedDrive expected[] = {
        { "ST3000DM001-1ER166", 1, "HDD", "37" }, // 1640 offline-uncorrectable sectors
        { "WDC WD181KRYZ-01AGBB0", 100, "HDD", "49" }, { "CT250P2SSD8", 99, "Nvme SSD", "26" }, // 10147 power-on hours
        { "Samsung SSD 970 EVO 500GB", 90, "Nvme SSD", "35" }, // media errors, spare 99, 3 % used
        { "PC300 NVMe SK hynix 256GB", 98, "Nvme SSD", "30" },
        { "CT500MX500SSD1", 83, "Sata SSD", "31" }, // 202: 83 % life left
        { "INTEL SSDSC2KB240G8", 100 - (1 + 40786 / 10000.0) - 12, "Sata SSD", "20" }, // 233: 88 % life left
        { "KINGSTON SA400M8120G", 98, "Sata SSD", "38" }, // SSD Life Left 98
        { "Samsung SSD 860 EVO 500GB", 80, "Sata SSD", "36" }, // wear leveling 81, 14551 hours
    };
    const ZovrekRun run = runZovrek({ "status", "--json" }, QStringLiteral(ZOVREK_FIXTURES "/smartctl"));
    // An assertion, not an expectation: after a failed run the output may not be JSON, and parse
    // would throw instead of showing the program's error text.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto drives = nlohmann::json::parse(run.out.toStdString());
    ASSERT_EQ(drives.size(), std::size(expected));
    // entryList sorts by name unless told otherwise, so files[i] is the report behind drives[i].
    // The type check in the loop rests on that pairing.
    const QStringList files
        = QDir(QStringLiteral(ZOVREK_FIXTURES "/smartctl")).entryList({ QStringLiteral("*.json") }, QDir::Files);
    // Both sizes are settled before the loop uses one index for the table, the drives and the
    // files.
    ASSERT_EQ(files.size(), qsizetype(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto &drive = drives[i];
        SCOPED_TRACE(expected[i].model);
        QFile file(QStringLiteral(ZOVREK_FIXTURES "/smartctl/") + files.at(qsizetype(i)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The type is checked twice, here against the drive's raw report and below against the
        // table, so a wrong row in the table cannot hide a wrong type.
        EXPECT_EQ(drive["type"], typeBySmartctl(nlohmann::json::parse(file.readAll().toStdString())));
        EXPECT_EQ(drive["model"], expected[i].model);
        EXPECT_EQ(drive["disk"], std::to_string(i));
        // The tolerance takes up rounding in the fractional health; whole values such as 99 pass
        // as well.
        EXPECT_NEAR(drive["health"].get<double>(), expected[i].health, 1e-9);
        EXPECT_EQ(drive["type"], expected[i].type);
        EXPECT_EQ(drive["temperature"], expected[i].temperature);
        EXPECT_FALSE(drive["attributes"].empty());
        // The first attribute shows the form of the fields: the id is a number, while the raw
        // value is text.
        EXPECT_TRUE(drive["attributes"][0]["id"].is_number());
        EXPECT_TRUE(drive["attributes"][0]["raw"].is_string());
        EXPECT_EQ(drive["verdict"], "passed"); // every one of these drives passes its own test
        EXPECT_EQ(drive["failing"], nlohmann::json::array());
    }
    // Indices 0 and 3 are the ST3000DM001 and the 970 EVO, whose rows above note the sectors and
    // the media errors that these issue texts must name.
    EXPECT_NE(drives[0]["issues"].get<std::string>().find("Uncorrectable Sector Count is having an Issue"),
        std::string::npos);
    EXPECT_NE(drives[3]["issues"].get<std::string>().find("Media and Data Integrity Errors is having an Issue"),
        std::string::npos);
    // rfind with a start of 0 can match only at position 0, so this asks whether the text begins
    // with the sentence; more may follow it.
    EXPECT_EQ(drives[1]["issues"].get<std::string>().rfind("There are no issues with your drive.", 0), 0u);
}

// The drive's own verdict beside the health: a disk failing on attribute 5, an NVMe drive with
// a critical-warning bit set, a drive that passes and one that gives no verdict.
TEST(StatusCommand, GivesEachDrivesOwnVerdict)
{
    // The copies are named a to d because file-name order sets the index of each drive in the
    // output: a.json becomes drives[0], d.json drives[3].
    QTemporaryDir capture;
    const QString handEdited = QStringLiteral(ZOVREK_FIXTURES "/smartctl-hand-edited/");
    ASSERT_TRUE(QFile::copy(handEdited + "hdd-wdc-wd181kryz-hand-edited-failed-on-5.json", capture.filePath("a.json")));
    ASSERT_TRUE(
        QFile::copy(handEdited + "nvme-crucial-p2-hand-edited-critical-warning-4.json", capture.filePath("b.json")));
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(ZOVREK_FIXTURES "/smartctl/ssd-samsung-860evo.json"), capture.filePath("c.json")));
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(ZOVREK_FIXTURES "/native/handmade-unknown-device-type.json"), capture.filePath("d.json")));

    const ZovrekRun run = runZovrek({ "status", "--json" }, capture.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto drives = nlohmann::json::parse(run.out.toStdString());
    // The checks below index up to 3, so a drive left out has to stop the test here.
    ASSERT_EQ(drives.size(), 4u);
    EXPECT_EQ(drives[0]["verdict"], "failed");
    EXPECT_EQ(drives[0]["failing"], nlohmann::json::array({ "Reallocated Sectors Count" }));
    EXPECT_EQ(drives[0]["health"], 1.0); // 1975 reallocated sectors deduct what 999 deduct
    EXPECT_EQ(drives[1]["verdict"], "failed");
    EXPECT_EQ(drives[1]["failing"], nlohmann::json::array({ "Reliability Degraded" }));
    EXPECT_EQ(drives[2]["verdict"], "passed");
    EXPECT_EQ(drives[2]["failing"], nlohmann::json::array());
    // "unknown" is a third outcome of its own: a drive that gives no verdict must count neither as
    // passed nor as failed.
    EXPECT_EQ(drives[3]["verdict"], "unknown");
    // Beside the health figure, never folded into the Part's issue text.
    EXPECT_EQ(drives[0]["issues"].get<std::string>().find("verdict"), std::string::npos);

    // The same capture as plain text: the names in the brackets are those of the JSON's "failing"
    // array.
    const ZovrekRun plain = runZovrek({ "status" }, capture.path());
    EXPECT_TRUE(plain.out.contains("  Drive's own verdict: FAILED (failing now: Reallocated Sectors Count)\n"))
        << plain.out.toStdString();

    // The drive S.M.A.R.T. report carries the same line under each drive's heading.
    QTemporaryDir data;
    // The PDF goes to a second folder, so that `capture` holds nothing but the drive reports.
    const QString output = data.filePath(QStringLiteral("smart.pdf"));
    const ZovrekRun report = runZovrek({ "report", "smart", "--output", output }, capture.path(), data.path());
    ASSERT_EQ(report.exitCode, 0) << report.err.toStdString();
    QProcess text;
    // -layout keeps words that share a line on the page in one line of text, which the search for
    // whole heading and verdict lines needs. The last "-" sends the text to standard output.
    text.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), output, QStringLiteral("-") });
    // This is false for a tool that could not be started as well as for one that runs over a
    // minute, so a missing pdftotext fails here.
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    const QStringList expectedInOrder {
        QStringLiteral("Drive: 0:WDC WD181KRYZ-01AGBB0"),
        QStringLiteral("Drive's own verdict: FAILED (failing now: Reallocated Sectors Count)"),
        // Once, under the first table.
        QStringLiteral("Raw values are hexadecimal; NVMe temperatures in the tables are in kelvin."),
        QStringLiteral("Drive: 1:CT250P2SSD8"),
        QStringLiteral("Drive's own verdict: FAILED (failing now: Reliability Degraded)"),
        QStringLiteral("Drive: 2:Samsung SSD 860 EVO 500GB"),
        QStringLiteral("Drive's own verdict: passed"),
        QStringLiteral("Drive: 3:SEAGATE ST6000NM0115"),
        QStringLiteral("Drive's own verdict: not reported"),
    };
    // `expectedInOrder` shows only that the note comes after the first verdict; the count shows
    // that the other three drives do not repeat it.
    EXPECT_EQ(words.count(QStringLiteral("Raw values are hexadecimal")), 1) << words.toStdString();
    qsizetype from = 0;
    for (const QString &line : expectedInOrder) {
        const qsizetype at = words.indexOf(line, from);
        EXPECT_GE(at, from) << line.toStdString() << "\n" << words.toStdString();
        // Each search starts at the last hit, which is what enforces the order. A missing line
        // gives -1, fails its check and leaves `from` where it was, so the lines after it are
        // still looked for.
        from = std::max(from, at);
    }
}

TEST(StatusCommand, PlainListingShowsOneBlockPerDrive)
{
    const ZovrekRun run = runZovrek({ "status" }, QStringLiteral(ZOVREK_FIXTURES "/smartctl"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The first block has no line break before it and is counted apart: eight hits of "\nDrive "
    // and one for the start make nine.
    EXPECT_EQ(run.out.count("\nDrive ") + (run.out.startsWith("Drive ") ? 1 : 0), 9);
    EXPECT_TRUE(run.out.contains("Drive 7: KINGSTON SA400M8120G"));
    // The health as the card rounds it (the JSON keeps 82.9214); raw disks have no space line.
    EXPECT_TRUE(run.out.contains("Drive 6: INTEL SSDSC2KB240G8 (240 GB)\n  Letters:      unformatted or raw\n"
                                 "  Health:       83%\n  Type:         Sata SSD\n"))
        << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("Space:")) << run.out.toStdString();
}

TEST(StatusCommand, EmptyCaptureFolderListsNoDrives)
{
    QTemporaryDir empty;
    const ZovrekRun run = runZovrek({ "status", "--json" }, empty.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // A capture without drives is a success, not an error, and the output is still a valid JSON
    // array for whoever parses it.
    EXPECT_EQ(nlohmann::json::parse(run.out.toStdString()), nlohmann::json::array());
}

TEST(StatusCommand, BadArgumentsExitWithTwoAndOneLine)
{
    const ZovrekRun run = runZovrek({ "status", "--yaml" }, QString());
    EXPECT_EQ(run.exitCode, 2);
    // The complaint goes to standard error alone, so a caller that reads standard output as JSON
    // gets nothing instead of a message it cannot parse.
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(run.err.count('\n'), 1);
}

TEST(ParseCommandLine, ReportOptions)
{
    // The options stand in another order than in the table of the parse test, with --paper after
    // --output: after the report's kind their order is free.
    const cli::Command command
        = cli::parseCommandLine({ "report", "computer", "--landscape", "--output", "out.pdf", "--paper", "A4" });
    const auto *report = std::get_if<cli::Report>(&command);
    // An assertion because the lines below dereference the pointer.
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->kind, cli::Report::Kind::Computer);
    EXPECT_EQ(report->paper, QStringLiteral("A4"));
    EXPECT_TRUE(report->landscape);
    EXPECT_EQ(report->output, QStringLiteral("out.pdf"));
}

TEST(ReportCommand, WritesAPdfOfEveryFixtureDrive)
{
    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("smart.pdf"));
    const ZovrekRun run = runZovrek({ "report", "smart", "--paper", "A4", "--landscape", "--output", output },
        QStringLiteral(ZOVREK_FIXTURES "/smartctl"), folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    QProcess text;
    text.start(QStringLiteral("pdftotext"), { output, QStringLiteral("-") });
    ASSERT_TRUE(text.waitForFinished(60000));
    const QByteArray words = text.readAllStandardOutput();
    // Four of the nine models stand for the folder; the count of headings is checked in the test
    // on page breaks.
    for (const char *model :
        { "ST3000DM001-1ER166", "CT250P2SSD8", "KINGSTON SA400M8120G", "Samsung SSD 860 EVO 500GB" })
        EXPECT_TRUE(words.contains(model)) << model;
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), { output });
    ASSERT_TRUE(info.waitForFinished(60000));
    // pdfinfo gives the width first, so the larger number in front shows a page that is really
    // turned; upright A4 would read 595.276 x 841.89.
    EXPECT_TRUE(info.readAllStandardOutput().contains("841.89 x 595.276 pts")) << "A4 turned to landscape";
}

// A scheduled report must not fill the disk: nothing of it stays in the temporary folder.
TEST(ReportCommand, LeavesNothingInTheTemporaryFolder)
{
    for (const char *kind : { "smart", "computer" }) {
        SCOPED_TRACE(kind);
        QTemporaryDir folder;
        QTemporaryDir temporary;
        QProcess process;
        // The child keeps the environment of the test run, such as its search paths, with three
        // variables replaced.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZOVREK_SMART_CAPTURE"), QStringLiteral(ZOVREK_FIXTURES "/smartctl"));
        environment.insert(QStringLiteral("PROGRAMDATA"), folder.path());
        // On Unix Qt takes its temporary folder from TMPDIR, so an empty folder of the test's own
        // shows whatever the program leaves there.
        environment.insert(QStringLiteral("TMPDIR"), temporary.path());
        process.setProcessEnvironment(environment);
        const QString output = folder.filePath(QStringLiteral("report.pdf"));
        process.start(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), { "report", kind, "--output", output });
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        // Without this check a program that ended early and wrote no report would also leave the
        // folder empty and pass.
        ASSERT_TRUE(QFile::exists(output));
        // Hidden is named so that dot files count as leftovers too; NoDotAndDotDot takes out the
        // two entries that each folder has.
        EXPECT_EQ(
            QDir(temporary.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
}

// The S.M.A.R.T. report of a capture folder, as `zovrek report smart` writes it.
QByteArray smartReport(const QString &capture, const QStringList &paper)
{
    // The folder is deleted when the function returns, so the caller gets the PDF's bytes and not
    // its path.
    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("smart.pdf"));
    const ZovrekRun run = runZovrek(
        QStringList { "report", "smart" } + paper + QStringList { "--output", output }, capture, folder.path());
    // ASSERT_EQ returns without a value and compiles only in a void function, hence an expectation
    // here. After a failure the function goes on and may return an empty array.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile file(output);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Both papers, upright and turned: page breaks and column widths differ between them, so the
// layout tests go through all four.
const QList<QStringList> kPapers { { "--paper", "A4" }, { "--paper", "Letter" }, { "--paper", "A4", "--landscape" },
    { "--paper", "Letter", "--landscape" } };

// The words of a page in the order they are drawn, whichever way the page is turned.
QStringList drawnWords(const PdfProbe &pdf, int page)
{
    return pdf.text(page).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// A drive's heading never ends a page: its header row and first row follow it there. A page
// that goes on with a table starts with the table's header row.
TEST(ReportCommand, HeadingsKeepTheirTablesAndContinuedTablesRepeatTheirHeaderRow)
{
    // The seven column titles come out of drawnWords as eleven words, since "Attribute Name" or
    // "Raw Value" is split at its space. The checks below therefore compare runs of words.
    const QStringList headerRow
        = QStringLiteral("No Id Attribute Name Current Value Worst Value Threshold Raw Value").split(QLatin1Char(' '));
    for (const QStringList &paper : kPapers) {
        SCOPED_TRACE(paper.join(' ').toStdString());
        const PdfProbe pdf(smartReport(QStringLiteral(ZOVREK_FIXTURES "/smartctl"), paper));
        const int pages = pdf.pageCount();
        // With no pages the loop would check nothing, so a PDF that is empty or far too short
        // stops here.
        ASSERT_GE(pages, 8);
        int headings = 0;
        int continued = 0;
        for (int page = 1; page <= pages; ++page) {
            SCOPED_TRACE(page);
            QStringList words = drawnWords(pdf, page);
            // Leave out the page's header and footer, and the report's title on page 1.
            const QStringList running = page == 1 ? QStringList { "Zovrek", "version", "1.6.4" }
                                                  : QStringList { "Information", "We", "Collect" };
            // Asserted because the next step cuts these three words off by position; with another
            // header the cut would fall in the wrong place.
            ASSERT_EQ(words.mid(0, 3), running);
            // Three words go in front and six at the end: of 50 words on a page, 41 are kept, from
            // index 3 on.
            words = words.mid(3, words.size() - 3 - 6);
            ASSERT_FALSE(words.isEmpty());
            // A page that does not open with a heading goes on with a table from the page before,
            // so the column titles must be its first words.
            if (words.first() != "Drive:") {
                EXPECT_EQ(words.mid(0, headerRow.size()), headerRow) << words.join(' ').toStdString();
                ++continued;
            }
            for (qsizetype at = words.indexOf("Drive:"); at >= 0; at = words.indexOf("Drive:", at + 1)) {
                ++headings;
                // The list is searched for a whole word in exact case, so "Now" or "not" is passed
                // over. With no header row after the heading the result is -1 and the assertion
                // fails.
                const qsizetype header = words.indexOf("No", at);
                ASSERT_GT(header, at) << "a heading ends the page";
                EXPECT_EQ(words.mid(header, headerRow.size()), headerRow);
                // The first cell of a row is its number, so "1" is the table's first row. value()
                // gives an empty string past the end of the list, so a header row that ends the
                // page's words fails the comparison instead of reading out of range.
                EXPECT_EQ(words.value(header + headerRow.size()), "1") << "no first row under the header row";
            }
        }
        // One heading for each of the nine fixture drives over all pages; a heading repeated on a
        // continued page would raise the count.
        EXPECT_EQ(headings, 9);
        // If no table ran over a page, the check of the repeated header row would never have been
        // made.
        EXPECT_GE(continued, 1);
    }
}

// Ten-digit counters of a drive long in service print whole in their columns, each value one
// word, on every paper.
TEST(ReportCommand, EveryValuePrintsWholeInItsColumn)
{
    const QString capture = QStringLiteral(ZOVREK_FIXTURES "/capture-hand-made-ten-digit-counters");
    // The values to look for come from the program's own JSON, so the test compares the PDF with
    // what status reports for the same capture and needs no list of its own.
    const ZovrekRun status = runZovrek({ "status", "--json" }, capture);
    ASSERT_EQ(status.exitCode, 0) << status.err.toStdString();
    const auto drives = nlohmann::json::parse(status.out.toStdString());
    ASSERT_EQ(drives.size(), 1u);
    QStringList values;
    for (const auto &attribute : drives[0]["attributes"]) {
        // These three are numbers in the JSON and become text here; the raw value already is text
        // and is taken as it stands.
        for (const char *key : { "value", "worst", "threshold" })
            values << QString::number(attribute[key].get<long long>());
        values << QString::fromStdString(attribute["raw"].get<std::string>());
    }
    // Makes sure that the capture still holds a ten-digit counter; with short numbers alone the
    // test would pass and prove nothing about the width of the columns.
    ASSERT_TRUE(values.contains("1234567890"));
    for (const QStringList &paper : kPapers) {
        SCOPED_TRACE(paper.join(' ').toStdString());
        const PdfProbe pdf(smartReport(capture, paper));
        QStringList words;
        for (int page = 1; page <= pdf.pageCount(); ++page)
            words += drawnWords(pdf, page);
        // contains compares whole words, so a value broken over two lines fails: 1234567890 drawn
        // as 12345678 and 90 is two words, and neither is equal to it.
        for (const QString &value : values)
            EXPECT_TRUE(words.contains(value)) << value.toStdString() << " is not whole";
    }
}

TEST(ReportCommand, WithoutItsModuleIsAOneLineError)
{
    // The program and its drive libraries, but not the report module, in a folder of their own.
    QTemporaryDir folder;
    for (const char *file : { "zovrek", "libworking.so", "libharddrive_info.so" })
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZOVREK_BIN_DIR "/") + file, folder.filePath(file))) << file;
    // setPermissions replaces the whole set, so reading is named beside executing; the owner needs
    // both to start the copy.
    QFile::setPermissions(folder.filePath("zovrek"), QFile::ReadOwner | QFile::ExeOwner);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZOVREK_SMART_CAPTURE"), QStringLiteral(ZOVREK_FIXTURES "/smartctl"));
    environment.insert(QStringLiteral("PROGRAMDATA"), folder.path());
    process.setProcessEnvironment(environment);
    const QString output = folder.filePath(QStringLiteral("smart.pdf"));
    process.start(folder.filePath("zovrek"), { "report", "smart", "--output", output });
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    const QByteArray err = process.readAllStandardError();
    // Only the fixed beginning is compared, as the reason after the last colon may differ between
    // systems. The count of line breaks still holds the whole message to one line.
    EXPECT_TRUE(err.startsWith("zovrek: report: the report module could not be loaded: ")) << err.toStdString();
    EXPECT_EQ(err.count('\n'), 1);
    // The failure must not leave an empty or partial PDF that a later step could take for a
    // report.
    EXPECT_FALSE(QFile::exists(output));
}

TEST(ReportCommand, AnUnwritableOutputIsAOneLineError)
{
    QTemporaryDir folder;
    // The parent folders do not exist, so opening the file fails even for root, whom a read-only
    // folder would not stop. The program is expected to report that, not to create the folders.
    const ZovrekRun run
        = runZovrek({ "report", "smart", "--output", folder.filePath(QStringLiteral("missing/folder/x.pdf")) },
            QStringLiteral(ZOVREK_FIXTURES "/smartctl"), folder.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.count('\n'), 1);
}

TEST(StatusCommand, MissingDriveLibraryIsAOneLineError)
{
    // A copy of the program without the drive libraries beside it.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("zovrek"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), copy));
    QProcess process;
    process.start(copy, { QStringLiteral("status") });
    ASSERT_TRUE(process.waitForFinished(60000));
    // Any code but 0 will do here; what matters is a single line that names the library.
    EXPECT_NE(process.exitCode(), 0);
    const QByteArray err = process.readAllStandardError();
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("libworking.so")) << err.toStdString();
}

} // namespace

namespace {

// A virtual machine with one virtio disk: smartctl has nothing to say about it, lsblk knows it.
TEST(StatusCommand, AVirtualDiskWithoutSmartDataIsListed)
{
    // The capture holds only lsblk's answer and no smartctl report, so what is printed about the
    // disk has to come from lsblk.
    QTemporaryDir capture;
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZOVREK_FIXTURES "/native/handmade-lsblk-vm.json"),
        capture.filePath(QStringLiteral("lsblk.json"))));

    const ZovrekRun text = runZovrek({ "status" }, capture.path());
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_FALSE(text.out.contains("No drives found.")) << text.out.toStdString();
    EXPECT_TRUE(text.out.startsWith("Drive 0: vda (21 GB)")) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("\n  Space:        15 GB free of 21 GB\n")) << text.out.toStdString();
    // Nothing is known about this disk's condition, so the listing must not praise it.
    EXPECT_FALSE(text.out.contains("perfect health")) << text.out.toStdString();

    const ZovrekRun json = runZovrek({ "status", "--json" }, capture.path());
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const auto drives = nlohmann::json::parse(json.out.toStdString());
    ASSERT_EQ(drives.size(), 1u);
    // Null, not 0 or 100: either number would read as a measured health.
    EXPECT_TRUE(drives[0]["health"].is_null());
    EXPECT_EQ(drives[0]["model"], "vda");
    // On this system the "letters" are the disk's mount points, joined by a space.
    EXPECT_EQ(drives[0]["letters"], "/ /boot");
    EXPECT_EQ(drives[0]["issues"].get<std::string>().rfind("no S.M.A.R.T. data", 0), 0u) << drives[0]["issues"];
    EXPECT_TRUE(drives[0]["attributes"].empty());

    // The metrics name the disk and give no health sample a monitor could read as full.
    const ZovrekRun metrics = runZovrek({ "metrics" }, capture.path());
    ASSERT_EQ(metrics.exitCode, 0) << metrics.err.toStdString();
    // MultilineOption lets ^ and $ match at each line of the output, and [^\n]* keeps the label
    // and the value 1 on the same line, so a match cannot be pieced together from two samples.
    EXPECT_TRUE(QString::fromUtf8(metrics.out)
                    .contains(QRegularExpression(QStringLiteral("^zovrek_drive_info\\{[^\n]*model=\"vda\"[^\n]*\\} 1$"),
                        QRegularExpression::MultilineOption)))
        << metrics.out.toStdString();
    EXPECT_FALSE(QString::fromUtf8(metrics.out)
                     .contains(QRegularExpression(
                         QStringLiteral("^zovrek_drive_health_percent\\{"), QRegularExpression::MultilineOption)))
        << metrics.out.toStdString();
}

// Without administrator rights smartctl opens no disk: status says so instead of listing nothing.
TEST(StatusCommand, WithoutRightsStatusSaysWhy)
{
    QTemporaryDir work;
    QFile plan(work.filePath(QStringLiteral("plan.txt")));
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    plan.write("/dev/sda answer handmade-permission-denied.json 2\n");
    // Closed before the program starts, so that the buffered line is in the file when the fake
    // smartctl reads its plan.
    plan.close();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variable may be set where the tests run; it is removed so that the run depends on the
    // fake tools named below and not on a capture folder.
    environment.remove(QStringLiteral("ZOVREK_SMART_CAPTURE"));
    environment.insert(
        QStringLiteral("ZOVREK_SMARTCTL"), QStringLiteral(ZOVREK_FIXTURES "/native/fake-smartctl-plan.sh"));
    environment.insert(QStringLiteral("ZOVREK_LSBLK"), QStringLiteral(ZOVREK_FIXTURES "/native/fake-lsblk.sh"));
    // This lsblk answer has no disks, so the refused /dev/sda cannot be listed by way of lsblk as
    // the virtual disk is in the test above.
    environment.insert(
        QStringLiteral("FAKE_LSBLK_JSON"), QStringLiteral(ZOVREK_FIXTURES "/native/handmade-lsblk-no-disks.json"));
    environment.insert(QStringLiteral("FAKE_SMARTCTL_PLAN"), plan.fileName());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), { QStringLiteral("status") });
    ASSERT_TRUE(process.waitForFinished(60000));
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    // A scheduled check must not read the want of rights as a healthy run.
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_FALSE(out.contains("No drives found.")) << out.toStdString();
    EXPECT_TRUE(out.contains("administrator rights")) << out.toStdString();
    EXPECT_FALSE(out.contains("refresh")) << out.toStdString();
    // The explanation is part of the listing on standard output, while the command to run instead
    // goes to standard error.
    EXPECT_TRUE(err.contains("sudo zovrek status")) << err.toStdString();
}

} // namespace
