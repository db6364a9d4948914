// A newcomer's first runs of the real program: a virtual machine whose disk gives no
// S.M.A.R.T. data, a profile that was damaged, a user without rights to the machine-wide
// data folder, a desktop without a display, and what a scheduled collect prints.
#include "support/zovrek_run.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {

using Json = nlohmann::json;

// The program on the live path: smartctl and lsblk are the fakes, the plan names no device
// smartctl could read, and lsblk lists one virtio disk.
ZovrekRun runOnVirtualMachine(const QStringList &arguments, const QString &programData)
{
    QTemporaryDir work;
    QFile plan(work.filePath(QStringLiteral("plan.txt")));
    plan.open(QIODevice::WriteOnly);
    plan.close();
    QProcess process;
    // One virtio disk that lsblk lists and smartctl knows nothing of.
    QProcessEnvironment environment = fakeLivePassEnvironment(programData, plan.fileName());
    environment.insert(
        QStringLiteral("FAKE_LSBLK_JSON"), QStringLiteral(ZOVREK_FIXTURES "/native/handmade-lsblk-vm.json"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), arguments);
    if (!process.waitForFinished(120000))
        return {};
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
        process.readAllStandardError() };
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

const QByteArray kRegisteredProfile
    = R"({"success":true,"data":{"user_email":"jane@example.com","phone_number":"5551234","hddCapacity":""}})";

// A virtual machine's disk gives no data: collect records it and succeeds, refreshes the
// profile of a registered computer, and leaves an unregistered one for the window to register.
TEST(FirstRun, AVirtualMachineWithoutSmartDataIsCollected)
{
    QTemporaryDir programData;
    const QString profile = programData.filePath(QStringLiteral("Zovrek/Zovrek.json"));

    const ZovrekRun unregistered = runOnVirtualMachine({ QStringLiteral("collect") }, programData.path());
    EXPECT_EQ(unregistered.exitCode, 0) << unregistered.err.toStdString();
    EXPECT_FALSE(QFile::exists(profile)) << "collect registered the computer without asking for an e-mail";
    EXPECT_TRUE(QFile::exists(programData.filePath(QStringLiteral("Zovrek/History.db"))));

    writeAll(profile, kRegisteredProfile);
    QTemporaryDir textfiles;
    const ZovrekRun registered = runOnVirtualMachine(
        { QStringLiteral("collect"), QStringLiteral("--textfile"), textfiles.path() }, programData.path());
    EXPECT_EQ(registered.exitCode, 0) << registered.err.toStdString();
    const Json data = Json::parse(readAll(profile).toStdString())["data"];
    EXPECT_EQ(data["user_email"], "jane@example.com");
    EXPECT_EQ(data["osDriveLetter"], "/ /boot");
    EXPECT_FALSE(data["hddCapacity"].get<std::string>().empty()) << data.dump();
    const QByteArray metrics = readAll(textfiles.filePath(QStringLiteral("zovrek.prom")));
    EXPECT_TRUE(metrics.contains("\nzovrek_collect_success 1\n")) << metrics.toStdString();
    EXPECT_TRUE(metrics.contains("model=\"vda\"")) << metrics.toStdString();
}

// A pass that lists no disk at all is still a failure, registered or not.
TEST(FirstRun, APassWithoutAnyDiskFails)
{
    QTemporaryDir capture;
    QTemporaryDir programData;
    const ZovrekRun run = runZovrek({ QStringLiteral("collect") }, capture.path(), programData.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(QFile::exists(programData.filePath(QStringLiteral("Zovrek/Zovrek.json"))));
}

// A scheduler mails what collect prints: on the fixture drives that is nothing at all, not a
// data-log line per drive.
TEST(FirstRun, CollectPrintsOnlyTheAlertsItRaised)
{
    QTemporaryDir programData;
    writeAll(programData.filePath(QStringLiteral("Zovrek/Zovrek.json")), kRegisteredProfile);
    const ZovrekRun run
        = runZovrek({ QStringLiteral("collect") }, QStringLiteral(ZOVREK_FIXTURES "/smartctl"), programData.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QByteArray());
    EXPECT_TRUE(QFile::exists(programData.filePath(QStringLiteral("Zovrek/Datalog.json"))))
        << "the data-log lines go to their file";
}

// A truncated profile is kept aside, never overwritten in place, and the user's e-mail and
// phone carry over into the new one; one line in the error log says so.
TEST(FirstRun, ADamagedProfileIsKeptAndItsContactCarriedOver)
{
    QTemporaryDir programData;
    const QString folder = programData.filePath(QStringLiteral("Zovrek"));
    const QByteArray truncated = kRegisteredProfile.left(kRegisteredProfile.indexOf("\"hddCapacity\"") + 5);
    writeAll(folder + QStringLiteral("/Zovrek.json"), truncated);

    const ZovrekRun run
        = runZovrek({ QStringLiteral("collect") }, QStringLiteral(ZOVREK_FIXTURES "/smartctl"), programData.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList kept = QDir(folder).entryList({ QStringLiteral("Zovrek.json.damaged-*") }, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << QDir(folder).entryList().join(u' ').toStdString();
    EXPECT_EQ(readAll(folder + u'/' + kept.first()), truncated);
    const Json data = Json::parse(readAll(folder + QStringLiteral("/Zovrek.json")).toStdString())["data"];
    EXPECT_EQ(data["user_email"], "jane@example.com");
    EXPECT_EQ(data["phone_number"], "5551234");
    const QByteArray log = readAll(folder + QStringLiteral("/log.txt"));
    EXPECT_EQ(log.count(kept.first().toUtf8()), 1) << log.toStdString();
}

// A user who may not write the machine-wide folder gets a folder of their own, said in one line.
TEST(FirstRun, WithoutRightsTheUsersOwnFolderIsUsed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the program as another user";
    QTemporaryDir machine; // root's own, 0700
    QTemporaryDir home;
    QFile::setPermissions(home.path(), QFile::permissions(home.path()) | QFile::WriteOther | QFile::ExeOther);
    ASSERT_EQ(chown(home.path().toLocal8Bit().constData(), 65534, 65534), 0);
    const QString machineFolder = machine.filePath(QStringLiteral("Zovrek"));
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const ZovrekRun run = runZovrek({ QStringLiteral("collect") }, QStringLiteral(ZOVREK_FIXTURES "/smartctl"),
        machine.path(), QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), 65534);
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QByteArray line = "zovrek: Zovrek cannot write " + machineFolder.toUtf8()
        + " without administrator rights, so it keeps its data in " + home.path().toUtf8() + "/Zovrek.\n";
    EXPECT_TRUE(run.err.contains(line)) << run.err.toStdString();
    EXPECT_EQ(run.err.count("keeps its data in"), 1) << "said in one line";
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("Zovrek/History.db"))));
    EXPECT_FALSE(QFile::exists(machineFolder));
}

// Without a display, or with one named that cannot be reached, the window program says what
// to do in one line instead of aborting.
TEST(FirstRun, WithoutADisplayTheWindowSaysSoAndEnds)
{
    const struct {
        const char *what;
        const char *display;
    } cases[] = { { "none named", nullptr }, { "one named that is not there", ":99999" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
            environment.remove(QString::fromLatin1(name));
        if (c.display)
            environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        QTemporaryDir programData;
        environment.insert(QStringLiteral("PROGRAMDATA"), programData.path());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), QStringList {});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_EQ(process.readAllStandardError(), "no display: set DISPLAY or WAYLAND_DISPLAY, or use a command\n");
    }
}

} // namespace
