#include "records/json_file.h"
#include "support/zovrek_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A computer the window registered: its profile, e-mail address and all, before the run.
void writeRegisteredProfile(const QString &folder)
{
    // mkpath also succeeds when the folder already exists, so a test that has made it to plant
    // other files can still call this helper.
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile profile(folder + QStringLiteral("/Zovrek.json"));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    // The bytes reach the disk when the QFile is destroyed at the end of the function, before a
    // caller starts the program.
    profile.write(R"({"success":true,"data":{"user_email":"jane@example.com","wkey":""}})");
}

// The program run as a technician schedules it on a registered computer: capture drives, and
// an API host that refuses at once.
TEST(CollectCommand, WritesTheProfileOnTheFixtureDrives)
{
    QTemporaryDir programData;
    ASSERT_TRUE(programData.isValid());
    // The subfolder has to be the same one that is read back after the run; the program is told
    // about its parent through PROGRAMDATA.
    writeRegisteredProfile(programData.path() + QStringLiteral("/Zovrek"));
    QProcess zovrek;
    // Starting from the system environment keeps PATH and the like for the child; the inserts
    // below override single variables in this copy, and the test process itself is unchanged.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PROGRAMDATA"), programData.path());
    // ZOVREK_FIXTURES expands to a string literal, which the compiler joins with "/smartctl" next
    // to it.
    environment.insert(QStringLiteral("ZOVREK_SMART_CAPTURE"), QStringLiteral(ZOVREK_FIXTURES "/smartctl"));
    environment.insert(QStringLiteral("ZOVREK_API_URL"), QStringLiteral("http://127.0.0.1:1"));
    environment.insert(QStringLiteral("ZOVREK_DOWNLOAD_URL"), QStringLiteral("http://127.0.0.1:1"));
    zovrek.setProcessEnvironment(environment);
    zovrek.start(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), { QStringLiteral("collect") });
    // The limit is in milliseconds, so two minutes. The call returns false on a timeout and also
    // when the program could not be started, and the test then stops before it looks at any
    // output.
    ASSERT_TRUE(zovrek.waitForFinished(120000));
    // Reading empties the process's buffer, so the text is kept in a variable to be printed if the
    // exit code is wrong.
    const QByteArray errors = zovrek.readAllStandardError();
    // Checked before the exit code, which means nothing when the process has crashed.
    ASSERT_EQ(zovrek.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(zovrek.exitCode(), 0) << errors.toStdString();

    const QString folder = programData.path() + QStringLiteral("/Zovrek");
    const std::optional<std::string> text = records::readUtf8File(folder + QStringLiteral("/Zovrek.json"));
    ASSERT_TRUE(text.has_value());
    // Must stay a named variable: data below is a reference into it and would dangle if the parsed
    // document were a temporary.
    const records::Json profile = records::parseJson(*text);
    const records::Json &data = profile.at("data");
    EXPECT_EQ(data.at("active"), 1);
    EXPECT_FALSE(data.at("dateCreated").get<std::string>().empty());
    EXPECT_FALSE(data.at("computerName").get<std::string>().empty());
    EXPECT_FALSE(data.at("hddCapacity").get<std::string>().empty());
    EXPECT_EQ(data.at("hddCapacity"), data.at("totalCapacity"));
    // find_first_not_of gives npos when it meets nothing but digits: "500" passes, while "500 GB"
    // gives 3 and fails. An empty text would give npos too, which is why the emptiness check above
    // is needed as well.
    EXPECT_EQ(data.at("hddCapacity").get<std::string>().find_first_not_of("0123456789"), std::string::npos)
        << "the start-up pass keeps the size's digits only";
    EXPECT_EQ(data.at("wkey"), "") << "collect does not make the machine key";
    // The address was in the profile before the run, so finding it here shows that the refresh
    // carries over what the collection itself does not supply.
    EXPECT_EQ(data.at("user_email"), "jane@example.com");

    const std::optional<std::string> dataLog = records::readUtf8File(folder + QStringLiteral("/Datalog.json"));
    ASSERT_TRUE(dataLog.has_value()) << "the start-up drive pass logged the drives";
    EXPECT_TRUE(records::parseJson(*dataLog).contains("driveNumber0"));
}

// An existing but empty capture folder stands for a computer without drives. The failure has to be
// visible to a scheduler in the exit code, explained in one line, and must leave no profile
// behind. Neither a profile nor its folder is made beforehand, so a Zovrek.json found at the end
// could come from the run alone.
TEST(CollectCommand, NoDrivesIsOneLineAndExitOne)
{
    QTemporaryDir programData;
    QTemporaryDir emptyCapture;
    QProcess zovrek;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PROGRAMDATA"), programData.path());
    environment.insert(QStringLiteral("ZOVREK_SMART_CAPTURE"), emptyCapture.path());
    environment.insert(QStringLiteral("ZOVREK_API_URL"), QStringLiteral("http://127.0.0.1:1"));
    zovrek.setProcessEnvironment(environment);
    zovrek.start(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), { QStringLiteral("collect") });
    ASSERT_TRUE(zovrek.waitForFinished(120000));
    EXPECT_EQ(zovrek.exitCode(), 1);
    const QByteArray errors = zovrek.readAllStandardError();
    // Keeps the program's own messages and drops other output, such as warnings from libraries, so
    // that the count below is about zovrek alone. The empty piece that split() leaves after the
    // last newline is dropped the same way: "zovrek: collect: x\n" splits in two and one is kept.
    const QList<QByteArray> zovrekLines = [&errors] {
        QList<QByteArray> lines;
        for (const QByteArray &line : errors.split('\n'))
            if (line.startsWith("zovrek: "))
                lines.append(line);
        return lines;
    }();
    // An assertion rather than an expectation, because at(0) below needs an element to be there.
    ASSERT_EQ(zovrekLines.size(), 1) << errors.toStdString();
    EXPECT_TRUE(zovrekLines.at(0).startsWith("zovrek: collect: ")) << errors.toStdString();
    EXPECT_FALSE(QFile::exists(programData.path() + QStringLiteral("/Zovrek/Zovrek.json")));
}

// A Datalog.json that cannot be written (a link planted at its name, never followed) fails the
// run for the scheduler (exit code and one line), yet the profile is refreshed and what the link
// points to is left as it was. A damaged log is kept aside instead (history_cli_test).
TEST(CollectCommand, ADataLogThatCannotBeWrittenIsOneLineAndExitOne)
{
    QTemporaryDir programData;
    // The link's target lives outside the data folder, in a directory the program is never told
    // about, so a change to it could come only through the link.
    QTemporaryDir elsewhere;
    const QString folder = programData.path() + QStringLiteral("/Zovrek");
    ASSERT_TRUE(QDir().mkpath(folder));
    // JSON cut off in the middle: a program that followed the link and wrote a log of its own
    // would leave different bytes, and the comparison at the end would show it.
    const QByteArray damaged("{\"driveNumber0\": {\"driveHealth\": 9");
    QFile log(elsewhere.filePath(QStringLiteral("Datalog.json")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    ASSERT_EQ(log.write(damaged), damaged.size());
    // Closing flushes the buffered bytes, so the child and the later comparison see the complete
    // file.
    log.close();
    // The first argument is the target and the second the name of the link, so Datalog.json in the
    // data folder is a link before the program first looks there.
    ASSERT_TRUE(QFile::link(log.fileName(), folder + QStringLiteral("/Datalog.json")));
    writeRegisteredProfile(folder);

    QProcess zovrek;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PROGRAMDATA"), programData.path());
    environment.insert(QStringLiteral("ZOVREK_SMART_CAPTURE"), QStringLiteral(ZOVREK_FIXTURES "/smartctl"));
    environment.insert(QStringLiteral("ZOVREK_API_URL"), QStringLiteral("http://127.0.0.1:1"));
    zovrek.setProcessEnvironment(environment);
    zovrek.start(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), { QStringLiteral("collect") });
    ASSERT_TRUE(zovrek.waitForFinished(120000));
    const QByteArray errors = zovrek.readAllStandardError();
    EXPECT_EQ(zovrek.exitCode(), 1) << errors.toStdString();
    QList<QByteArray> zovrekLines;
    for (const QByteArray &line : errors.split('\n'))
        if (line.startsWith("zovrek: "))
            zovrekLines.append(line);
    ASSERT_EQ(zovrekLines.size(), 1) << errors.toStdString();
    // Only the fixed start of the message is compared; the reason that follows it may differ
    // between systems.
    EXPECT_TRUE(zovrekLines.at(0).startsWith("zovrek: collect: the data log was not written: "))
        << errors.toStdString();

    const std::optional<std::string> text = records::readUtf8File(folder + QStringLiteral("/Zovrek.json"));
    ASSERT_TRUE(text.has_value()) << "the profile is written all the same";
    // The profile planted before the run has no hddCapacity, so a value here proves that the file
    // was rewritten and not merely left in place.
    EXPECT_FALSE(records::parseJson(*text).at("data").at("hddCapacity").get<std::string>().empty());
    EXPECT_EQ(records::readUtf8File(log.fileName()), damaged.toStdString());
    // Unchanged target bytes are not enough: the program could also have replaced the link with a
    // regular file, and this rules that out.
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Datalog.json")).isSymLink());
}

// A wrong command line ends with 2, which keeps it apart from the 1 of a collection that failed.
// Standard error is compared as a whole, so any extra line fails the test too.
TEST(CollectCommand, TakesNoArguments)
{
    QProcess zovrek;
    zovrek.start(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), { QStringLiteral("collect"), QStringLiteral("--now") });
    ASSERT_TRUE(zovrek.waitForFinished(60000));
    EXPECT_EQ(zovrek.exitCode(), 2);
    EXPECT_EQ(zovrek.readAllStandardError(), QByteArray("zovrek: collect: unexpected argument '--now'\n"));
}

// `collect` runs as a scheduled task: it reads every drive in one pass, asks smartctl not to
// spin up a sleeping disk, and the hardware facts run smartctl no more.
TEST(CollectCommand, OnePassThatLeavesSleepingDisksAsleep)
{
    QTemporaryDir programData;
    QTemporaryDir work;
    QFile plan(work.filePath(QStringLiteral("plan.txt")));
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    // One line per device: sda answers with the named capture and sdi reports standby. The two
    // literals are joined by the compiler into a single text.
    plan.write("/dev/sda answer ../smartctl/ssd-samsung-860evo.json 0\n"
               "/dev/sdi standby ../smartctl/ssd-kingston-sa400.json 0\n");
    plan.close();
    QProcess zovrek;
    zovrek.setProcessEnvironment(
        fakeLivePassEnvironment(programData.path(), plan.fileName(), work.filePath(QStringLiteral("runs.txt"))));
    zovrek.start(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), { QStringLiteral("collect") });
    ASSERT_TRUE(zovrek.waitForFinished(120000));
    ASSERT_EQ(zovrek.exitCode(), 0) << zovrek.readAllStandardError().toStdString();

    QFile runs(work.filePath(QStringLiteral("runs.txt")));
    ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
    // Four runs give five entries, since the text ends in a newline and split() returns an empty
    // piece after it; that is the closing "" in the expected list.
    const QList<QByteArray> lines = runs.readAll().split('\n');
    // Then the self-test log of the disk that is awake, asked without waking it; none of the sleeping one.
    const QList<QByteArray> expected { "--scan-open --json", "--json -x -n standby -d sat /dev/sda",
        "--json -x -n standby -d sat /dev/sdi", "--json -n standby -c -l selftest -d sat /dev/sda", "" };
    // The whole list is compared in order, so an additional, missing or reordered smartctl run
    // fails, as does a per-device command that lost its "-n standby".
    EXPECT_EQ(lines, expected);

    const std::optional<std::string> dataLog
        = records::readUtf8File(programData.path() + QStringLiteral("/Zovrek/Datalog.json"));
    ASSERT_TRUE(dataLog.has_value());
    const records::Json log = records::parseJson(*dataLog);
    EXPECT_TRUE(log.contains("driveNumber0"));
    EXPECT_FALSE(log.contains("driveNumber1")) << "the sleeping disk was not read, so not logged";
}

// On a registered computer the collection lists the drives and then refreshes the profile with
// the hardware facts: both take the disks from one lsblk run, at every collection.
TEST(CollectCommand, OneLsblkRunServesTheDrivesAndTheHardwareFacts)
{
    QTemporaryDir work;
    const QString programData = work.filePath(QStringLiteral("data"));
    writeRegisteredProfile(programData + QStringLiteral("/Zovrek"));
    QFile plan(work.filePath(QStringLiteral("plan.txt")));
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    plan.write("/dev/sda answer ../smartctl/ssd-samsung-860evo.json 0\n");
    plan.close();
    QProcessEnvironment environment = fakeLivePassEnvironment(programData, plan.fileName());
    environment.insert(
        QStringLiteral("FAKE_LSBLK_JSON"), QStringLiteral(ZOVREK_FIXTURES "/native/handmade-lsblk-live.json"));
    const QString lsblkRuns = work.filePath(QStringLiteral("lsblk-runs.txt"));
    environment.insert(QStringLiteral("FAKE_LSBLK_LOG"), lsblkRuns);
    const QString profileFile = programData + QStringLiteral("/Zovrek/Zovrek.json");

    // The second round uses the same data folder, so it starts from the profile that the first one
    // wrote and shows that lsblk is asked again, not answered from an earlier collection.
    for (int collection = 1; collection <= 2; ++collection) {
        SCOPED_TRACE(collection);
        // Removing the log leaves just this round's runs in it. In the first round there is
        // nothing to remove, and the false that remove() then returns is ignored.
        QFile::remove(lsblkRuns);
        QProcess zovrek;
        zovrek.setProcessEnvironment(environment);
        zovrek.start(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), { QStringLiteral("collect") });
        ASSERT_TRUE(zovrek.waitForFinished(120000));
        ASSERT_EQ(zovrek.exitCode(), 0) << zovrek.readAllStandardError().toStdString();

        QFile runs(lsblkRuns);
        ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
        // The full content must equal one command line, so a second lsblk run logged in the same
        // collection would fail here.
        EXPECT_EQ(
            runs.readAll(), QByteArray("--json -b -o NAME,PATH,TYPE,MODEL,SERIAL,SIZE,MOUNTPOINTS,FSAVAIL,FSSIZE\n"));
        // The hardware facts were read: the computer's name is one of them.
        const std::optional<std::string> text = records::readUtf8File(profileFile);
        ASSERT_TRUE(text.has_value());
        const records::Json profile = records::parseJson(*text);
        const records::Json &data = profile.at("data");
        EXPECT_FALSE(data.at("computerName").get<std::string>().empty());
        EXPECT_FALSE(data.at("hddCapacity").get<std::string>().empty());
    }
}
