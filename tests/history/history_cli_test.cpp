/*
 * Runs the zovrek program as a separate process and checks its history commands from the outside:
 * exit codes, printed lines, and the files it leaves behind. Most tests fill a temporary capture
 * folder with recorded drive data and use another one for program data, then run collect one or
 * more times. State passes from run to run only through those folders, so the order of the runs
 * matters. What was stored is read back through the history, alerts and status commands.
 */
#include "support/zovrek_run.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// What collect prints that is an alert: the lines that name a change (the error log echoes too).
QList<QByteArray> alertLines(const QByteArray &out)
{
    QList<QByteArray> lines;
    for (const QByteArray &line : out.split('\n')) {
        // These phrases follow the wording of the alert texts. If that wording changes, they must
        // change too, or an alert goes uncounted and the checks for no alerts pass for the wrong
        // reason.
        if (line.contains(" grew from ") || line.contains(" dropped from ") || line.contains("New critical issue")
            || line.contains(" rose to ") || line.contains("reports itself as failing"))
            lines.append(line);
    }
    return lines;
}

// Returns void because ASSERT_TRUE needs that in a helper. A failed copy ends this function, not
// the test that called it.
void copyFixtures(const QString &to)
{
    const QDir from(QStringLiteral(ZOVREK_FIXTURES "/smartctl"));
    // QFile::copy does not overwrite, so the target folder must not hold files of the same names
    // yet.
    for (const QString &name : from.entryList({ QStringLiteral("*.json") }, QDir::Files))
        ASSERT_TRUE(QFile::copy(from.filePath(name), to + u'/' + name));
}

// The Seagate's reallocated count (attribute 5) set to `count`: the same drive, one reading later.
void setReallocated(const QString &capture, int count)
{
    const QString path = capture + QStringLiteral("/hdd-seagate-st3000dm001-pending.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The ordered JSON type keeps the keys in the order of the file, so the rewritten capture
    // differs in the count and at most in layout.
    Json drive = Json::parse(file.readAll().toStdString());
    file.close();
    // Taken by reference, so that the edits land in the document written back below.
    for (Json &attribute : drive["ata_smart_attributes"]["table"]) {
        if (attribute["id"] == 5) {
            // The count stands in the capture as a number and as text; both are set so that they
            // agree whichever one is read.
            attribute["raw"]["value"] = count;
            attribute["raw"]["string"] = std::to_string(count);
        }
    }
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is closed, and its buffer written out, when this function returns, so the next run
    // sees the whole capture.
    file.write(QByteArray::fromStdString(drive.dump(2)));
}

TEST(HistoryCommands, TwoCollectsWithOneCounterGrownRaiseOneAlertOnce)
{
    QTemporaryDir capture;
    QTemporaryDir programData;
    copyFixtures(capture.path());

    const ZovrekRun first = runZovrek({ QStringLiteral("collect") }, capture.path(), programData.path());
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // Nothing was stored before this run, so there is no earlier reading to compare with.
    EXPECT_TRUE(alertLines(first.out).isEmpty()) << first.out.toStdString();
    EXPECT_TRUE(QFile::exists(programData.path() + QStringLiteral("/Zovrek/History.db")));

    // The recorded capture says 8, so the next collect sees a growth of 12 on this drive and no
    // change on the others.
    setReallocated(capture.path(), 20);
    const ZovrekRun second = runZovrek({ QStringLiteral("collect") }, capture.path(), programData.path());
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    const QList<QByteArray> raised = alertLines(second.out);
    ASSERT_EQ(raised.size(), 1) << second.out.toStdString();
    EXPECT_EQ(raised.first(), "Reallocated sectors on ST3000DM001-1ER166 (Z501MAQ5) grew from 8 to 20");

    // The capture is unchanged since the second collect: the count goes from 20 to 20, which is no
    // growth.
    const ZovrekRun third = runZovrek({ QStringLiteral("collect") }, capture.path(), programData.path());
    EXPECT_TRUE(alertLines(third.out).isEmpty()) << "an alert is raised once: " << third.out.toStdString();

    const ZovrekRun alerts
        = runZovrek({ QStringLiteral("alerts"), QStringLiteral("--json") }, capture.path(), programData.path());
    ASSERT_EQ(alerts.exitCode, 0) << alerts.err.toStdString();
    const Json list = Json::parse(alerts.out.toStdString());
    // Three collects ran and the second alone raised an alert, so one entry is expected.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["serial"], "Z501MAQ5");
    EXPECT_EQ(list[0]["model"], "ST3000DM001-1ER166");
    EXPECT_EQ(list[0]["kind"], "reallocated");
    // The values before and after are strings in the JSON, not numbers.
    EXPECT_EQ(list[0]["before"], "8");
    EXPECT_EQ(list[0]["after"], "20");
    EXPECT_EQ(list[0]["muted"], false);
    EXPECT_FALSE(list[0]["time"].get<std::string>().empty());

    const ZovrekRun history
        = runZovrek({ QStringLiteral("history"), QStringLiteral("--json") }, capture.path(), programData.path());
    ASSERT_EQ(history.exitCode, 0) << history.err.toStdString();
    const Json readings = Json::parse(history.out.toStdString());
    // Gives the number of drives in the capture, so the check below holds when fixtures are added,
    // as long as each of those drives has data to store.
    const Json status = Json::parse(
        runZovrek({ QStringLiteral("status"), QStringLiteral("--json") }, capture.path(), programData.path())
            .out.toStdString());
    EXPECT_EQ(readings.size(), 3 * status.size()) << "every drive at each of the three collects";

    const ZovrekRun seagate = runZovrek(
        { QStringLiteral("history"), QStringLiteral("--drive"), QStringLiteral("Z501MAQ5"), QStringLiteral("--csv") },
        capture.path(), programData.path());
    const QList<QByteArray> rows = seagate.out.trimmed().split('\n');
    // A header line and one row for each of the three collects.
    ASSERT_EQ(rows.size(), 4) << seagate.out.toStdString();
    // Compares the start of the header only, so columns may be added after these without breaking
    // the test.
    EXPECT_TRUE(rows[0].startsWith("time,serial,model,size,disk,health,type,temperature,verdict,reallocated,pending"));
    EXPECT_TRUE(rows[1].contains(",Z501MAQ5,ST3000DM001-1ER166,")) << rows[1].toStdString();
    // Rows run from the oldest to the newest: the first collect stored 8, so a last row with 20
    // also checks the order. The 1640 after it is the pending count.
    EXPECT_TRUE(rows[3].contains(",passed,20,1640,"))
        << "the drive's own verdict and the counters: " << rows[3].toStdString();

    const ZovrekRun future = runZovrek({ QStringLiteral("history"), QStringLiteral("--since"),
                                           QStringLiteral("2999-01-01"), QStringLiteral("--json") },
        capture.path(), programData.path());
    // No match still has to print valid JSON, an empty array, or the parse would throw.
    EXPECT_EQ(Json::parse(future.out.toStdString()).size(), 0u);
}

TEST(HistoryCommands, BadArgumentsExitWithTwo)
{
    QTemporaryDir programData;
    // In turn: a date that cannot be read, two output formats at once, an option without its
    // value, and a format that alerts does not take.
    const QStringList bad[] = {
        { QStringLiteral("history"), QStringLiteral("--since"), QStringLiteral("yesterday") },
        { QStringLiteral("history"), QStringLiteral("--json"), QStringLiteral("--csv") },
        { QStringLiteral("history"), QStringLiteral("--drive") },
        { QStringLiteral("alerts"), QStringLiteral("--csv") },
    };
    for (const QStringList &arguments : bad) {
        const ZovrekRun run = runZovrek(arguments, programData.path(), programData.path());
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        // One newline means a single line of explanation, without a usage text after it.
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    }
}

// A damaged history beside a collect: moved aside, begun anew, and the collect goes on.
TEST(HistoryCommands, CollectOverAGarbageHistoryBeginsANewOne)
{
    QTemporaryDir capture;
    QTemporaryDir programData;
    copyFixtures(capture.path());
    // No collect has run yet, so the folder is not there, and opening a file for writing does not
    // create it.
    QDir().mkpath(programData.path() + QStringLiteral("/Zovrek"));
    QFile garbage(programData.path() + QStringLiteral("/Zovrek/History.db"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray("this is not a database at all, just words").repeated(100));
    // Closed before the run so that the bytes are on disk when the program opens the file.
    garbage.close();

    const ZovrekRun run = runZovrek({ QStringLiteral("collect") }, capture.path(), programData.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The end of the name varies, so the file is found by pattern; exactly one shows that the
    // damage was handled once.
    const QStringList aside = QDir(programData.path() + QStringLiteral("/Zovrek"))
                                  .entryList({ QStringLiteral("History.db.damaged-*") }, QDir::Files);
    EXPECT_EQ(aside.size(), 1);
    QFile log(programData.path() + QStringLiteral("/Zovrek/log.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count("moved aside as History.db.damaged-"), 1);
    const ZovrekRun history
        = runZovrek({ QStringLiteral("history"), QStringLiteral("--json") }, capture.path(), programData.path());
    // Readings can be listed again, so the new database was not just created but also filled by
    // the same collect.
    EXPECT_GT(Json::parse(history.out.toStdString()).size(), 0u);
}

// A program folder without the history module: each command that opens the history says so
// in one line with the loader's reason and fails as an unreadable history does, and the
// history itself is left as it was.
TEST(HistoryCommands, WithoutTheHistoryModuleTheHistoryCommandsFailInOneLine)
{
    QTemporaryDir capture;
    QTemporaryDir programData;
    QTemporaryDir folder;
    copyFixtures(capture.path());
    // Run with the complete program, to store the history that the runs below must leave alone.
    ASSERT_EQ(runZovrek({ QStringLiteral("collect") }, capture.path(), programData.path()).exitCode, 0);
    // The program and two of its libraries, but not the history module, so that loading it has to
    // fail.
    for (const char *file : { "zovrek", "libworking.so", "libharddrive_info.so" })
        ASSERT_TRUE(QFile::copy(
            QStringLiteral(ZOVREK_BIN_DIR "/") + QLatin1String(file), folder.path() + u'/' + QLatin1String(file)));
    const QString program = folder.path() + QStringLiteral("/zovrek");

    // Ends where the loader's own reason begins, since that part depends on the system.
    const QByteArray missing = "History.db cannot be opened: the history module could not be loaded: ";
    struct Case {
        QStringList arguments;
        int exitCode;
        // The start of the expected error line, not the whole of it.
        QByteArray line;
    };
    const Case cases[] = {
        { { QStringLiteral("history"), QStringLiteral("--json") }, 1, "zovrek: " + missing },
        { { QStringLiteral("alerts") }, 1, "zovrek: " + missing },
        // The readings were not kept: a scheduled collect must see that it failed.
        { { QStringLiteral("collect") }, 1, "zovrek: collect: the history was not stored: " + missing },
    };
    for (const Case &c : cases) {
        // The last argument makes this run use the copied program instead of the default one.
        const ZovrekRun run = runZovrek(c.arguments, capture.path(), programData.path(), program);
        const std::string name = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << name << ": " << run.err.toStdString();
        const QList<QByteArray> lines = run.err.split('\n');
        // Searches all lines because a command may print other messages to the error output as
        // well.
        const auto found = std::find_if(
            lines.begin(), lines.end(), [&c](const QByteArray &line) { return line.startsWith(c.line); });
        // Must stop the test when nothing was found, because the iterator is dereferenced next.
        ASSERT_NE(found, lines.end()) << name << ": " << run.err.toStdString();
        EXPECT_TRUE(found->contains("libzovrek_history_store_module"))
            << "the loader's reason: " << found->toStdString();
        // Counted over the whole error output: the reason may not be repeated in a second message.
        EXPECT_EQ(run.err.count(missing), 1) << name << ": " << run.err.toStdString();
    }
    // A module that cannot be loaded says nothing about the database, so the file must not be
    // treated as damaged and moved aside.
    EXPECT_TRUE(QDir(programData.path() + QStringLiteral("/Zovrek"))
                    .entryList({ QStringLiteral("History.db.damaged-*") }, QDir::Files)
                    .isEmpty());
    // Back to the complete program, which must still be able to open the history.
    const ZovrekRun history
        = runZovrek({ QStringLiteral("history"), QStringLiteral("--json") }, capture.path(), programData.path());
    ASSERT_EQ(history.exitCode, 0) << history.err.toStdString();
    const Json status = Json::parse(
        runZovrek({ QStringLiteral("status"), QStringLiteral("--json") }, capture.path(), programData.path())
            .out.toStdString());
    // One reading for each drive: the failed collect added none and the first one's are still
    // there.
    EXPECT_EQ(Json::parse(history.out.toStdString()).size(), status.size()) << "the first collect's readings only";
}

// A damaged data log is kept beside a new one (one line in events.log, which outlives the run's
// log.txt): the collect and every later one go on, and the alerts of its reading are printed.
TEST(HistoryCommands, CollectWithADamagedDataLogKeepsItAsideAndGoesOn)
{
    QTemporaryDir capture;
    QTemporaryDir programData;
    copyFixtures(capture.path());
    // Creates the data log that is damaged below and stores the reading with 8 that the later
    // alert compares with.
    ASSERT_EQ(runZovrek({ QStringLiteral("collect") }, capture.path(), programData.path()).exitCode, 0);
    const QString folder = programData.path() + QStringLiteral("/Zovrek");
    QFile log(folder + QStringLiteral("/Datalog.json"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // JSON cut off in the middle of a value, with both objects left open, as a write that was
    // broken off would leave it.
    const QByteArray damaged = "{\"driveNumber0\": {\"driveHealth\": 9";
    log.write(damaged);
    log.close();

    // Makes the next collect raise an alert, to show that the damaged log does not keep it from
    // being printed.
    setReallocated(capture.path(), 20);
    const ZovrekRun run = runZovrek({ QStringLiteral("collect") }, capture.path(), programData.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<QByteArray> raised = alertLines(run.out);
    ASSERT_EQ(raised.size(), 1) << run.out.toStdString();
    EXPECT_EQ(raised.first(), "Reallocated sectors on ST3000DM001-1ER166 (Z501MAQ5) grew from 8 to 20");
    const QStringList aside = QDir(folder).entryList({ QStringLiteral("Datalog.json.damaged-*") }, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(folder + u'/' + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The file set aside must hold the damaged bytes unchanged, so that nothing in it is lost.
    EXPECT_EQ(kept.readAll(), damaged);
    // Opens by the old name, which now belongs to the new log and no longer to the damaged one.
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(Json::parse(log.readAll().toStdString()).contains("driveNumber0")) << "a new log was begun";
    log.close();

    // The next start's log.txt no longer says so; events.log still does.
    ASSERT_EQ(runZovrek({ QStringLiteral("collect") }, capture.path(), programData.path()).exitCode, 0);
    QFile events(folder + QStringLiteral("/events.log"));
    ASSERT_TRUE(events.open(QIODevice::ReadOnly));
    const QByteArray lines = events.readAll();
    // Three collects have run by now, and only the one that met the damaged log may have added a
    // line.
    EXPECT_EQ(lines.count('\n'), 1) << lines.toStdString();
    EXPECT_TRUE(lines.contains("Datalog.json could not be read")) << lines.toStdString();
    // The line names the file set aside, so a reader of events.log can find it.
    EXPECT_TRUE(lines.contains(aside.first().toUtf8())) << lines.toStdString();
}

// A disk without S.M.A.R.T. data has no health to keep: the history holds the drive beside it only.
TEST(HistoryCommands, ADiskWithoutSmartDataIsLeftOutOfTheHistory)
{
    QTemporaryDir capture;
    QTemporaryDir programData;
    // The list of disks, which names more of them than the one drive whose S.M.A.R.T. data is
    // copied next.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZOVREK_FIXTURES "/native/handmade-lsblk-live.json"),
        capture.path() + QStringLiteral("/lsblk.json")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZOVREK_FIXTURES "/smartctl/ssd-samsung-860evo.json"),
        capture.path() + QStringLiteral("/a.json")));
    const Json status = Json::parse(
        runZovrek({ QStringLiteral("status"), QStringLiteral("--json") }, capture.path(), programData.path())
            .out.toStdString());
    // Without a second disk in the status, a single reading below would not show that anything was
    // left out.
    ASSERT_GT(status.size(), 1u) << "the capture lists disks without data beside the drive";

    const ZovrekRun collect = runZovrek({ QStringLiteral("collect") }, capture.path(), programData.path());
    ASSERT_EQ(collect.exitCode, 0) << collect.err.toStdString();
    const Json readings = Json::parse(
        runZovrek({ QStringLiteral("history"), QStringLiteral("--json") }, capture.path(), programData.path())
            .out.toStdString());
    ASSERT_EQ(readings.size(), 1u) << readings.dump(2);
    // The one reading kept must be that of the drive with data, so it has a health value and a
    // serial.
    EXPECT_FALSE(readings[0]["health"].is_null());
    EXPECT_FALSE(readings[0]["serial"].get<std::string>().empty());
}

} // namespace
