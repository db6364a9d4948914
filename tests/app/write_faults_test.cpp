// Writes that fail, through the real program: a full or read-only file system, links planted at
// the names it writes, and the modes of what it makes. Whatever fails, the file that was there
// stays as it was and the command exits 1 with a line naming the file.

#include "support/zovrek_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Json = nlohmann::ordered_json;

void copyFixtures(const QString &to)
{
    const QDir from(QStringLiteral(ZOVREK_FIXTURES "/smartctl"));
    for (const QString &name : from.entryList({ QStringLiteral("*.json") }, QDir::Files))
        ASSERT_TRUE(QFile::copy(from.filePath(name), to + u'/' + name));
}

// Another reading of the same drives: every record changes at the next collect.
void changeTemperatures(const QString &capture, int celsius)
{
    for (const QString &name : QDir(capture).entryList({ QStringLiteral("*.json") }, QDir::Files)) {
        QFile file(capture + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        Json drive = Json::parse(file.readAll().toStdString());
        file.close();
        drive["temperature"]["current"] = celsius;
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(drive.dump(2)));
    }
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

unsigned modeOf(const QString &path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A computer registered in the window: collect refreshes a profile, it never makes one.
void writeRegisteredProfile(const QString &folder)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile profile(folder + QStringLiteral("/Zovrek.json"));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write(R"({"success":true,"data":{"user_email":"jane@example.com","wkey":""}})");
}

// What a collect writes in the data folder (log.txt is the window's).
const QStringList kDataFiles { QStringLiteral("Zovrek.json"), QStringLiteral("Datalog.json"),
    QStringLiteral("History.db") };

// A 2 MB tmpfs of the test's own, unmounted at the end.
class SmallFileSystem {
public:
    SmallFileSystem()
    {
        if (::mount("zovrek-test", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, "size=2m") != 0)
            m_problem = QStringLiteral("cannot mount a tmpfs (%1): run as root to test a full disk")
                            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~SmallFileSystem()
    {
        if (m_problem.isEmpty())
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    QString path() const { return m_dir.path(); }
    QString problem() const { return m_problem; }

    // Writes a filler until nothing more fits.
    void fill() const
    {
        QFile filler(m_dir.path() + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) { }
    }
    void makeRoom() const { QFile::remove(m_dir.path() + QStringLiteral("/filler")); }
    bool remount(bool readOnly) const
    {
        return ::mount(nullptr, QFile::encodeName(m_dir.path()).constData(), nullptr,
                   MS_REMOUNT | (readOnly ? MS_RDONLY : 0), "size=2m")
            == 0;
    }

private:
    QTemporaryDir m_dir;
    QString m_problem;
};

class WriteFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_capture.isValid());
        copyFixtures(m_capture.path());
    }
    QTemporaryDir m_capture;
};

// The table of faults: each leaves every data file as it was and fails the collect; once the
// fault is gone, the next collect works on the same files, the e-mail still in the profile.
TEST_F(WriteFaults, AFullOrReadOnlyFileSystemKeepsEveryFile)
{
    struct Case {
        const char *name;
        std::function<void(const SmallFileSystem &)> fault;
        std::function<void(const SmallFileSystem &)> mend;
    };
    const Case cases[] = {
        { "full", [](const SmallFileSystem &fs) { fs.fill(); }, [](const SmallFileSystem &fs) { fs.makeRoom(); } },
        { "read-only", [](const SmallFileSystem &fs) { ASSERT_TRUE(fs.remount(true)); },
            [](const SmallFileSystem &fs) { ASSERT_TRUE(fs.remount(false)); } },
    };
    for (const Case &c : cases) {
        SmallFileSystem fs;
        if (!fs.problem().isEmpty())
            GTEST_SKIP() << fs.problem().toStdString();
        const QString data = fs.path() + QStringLiteral("/Zovrek");
        const QString textfiles = fs.path() + QStringLiteral("/textfiles");
        ASSERT_TRUE(QDir().mkpath(textfiles));
        const QStringList collect { QStringLiteral("collect"), QStringLiteral("--textfile"), textfiles };
        changeTemperatures(m_capture.path(), 30);
        writeRegisteredProfile(data);
        const ZovrekRun first = runZovrek(collect, m_capture.path(), fs.path());
        ASSERT_EQ(first.exitCode, 0) << c.name << ": " << first.err.toStdString();
        // A registered computer: the profile holds what the user typed.
        Json profile = Json::parse(contents(data + QStringLiteral("/Zovrek.json")).toStdString());
        profile["data"]["user_email"] = "owner@example.com";
        {
            QFile file(data + QStringLiteral("/Zovrek.json"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray::fromStdString(profile.dump(2)));
        }
        QHash<QString, QByteArray> before;
        for (const QString &name : kDataFiles)
            before.insert(name, contents(data + u'/' + name));
        before.insert(QStringLiteral("zovrek.prom"), contents(textfiles + QStringLiteral("/zovrek.prom")));
        for (const auto &[name, bytes] : before.asKeyValueRange())
            ASSERT_FALSE(bytes.isEmpty()) << c.name << ": " << name.toStdString();

        c.fault(fs);
        changeTemperatures(m_capture.path(), 41);
        const ZovrekRun failed = runZovrek(collect, m_capture.path(), fs.path());
        EXPECT_EQ(failed.exitCode, 1) << c.name << ": " << failed.err.toStdString();
        // The data folder's files, or the textfile folder that a read-only file system refuses first.
        EXPECT_TRUE(failed.err.contains(fs.path().toUtf8()))
            << c.name << ": the line names the file: " << failed.err.toStdString();
        for (const QString &name : kDataFiles)
            EXPECT_EQ(contents(data + u'/' + name), before.value(name)) << c.name << ": " << name.toStdString();
        EXPECT_EQ(contents(textfiles + QStringLiteral("/zovrek.prom")), before.value(QStringLiteral("zovrek.prom")))
            << c.name;
        EXPECT_TRUE(QDir(data).entryList({ QStringLiteral("*.damaged-*") }, QDir::Files).isEmpty()) << c.name;

        c.mend(fs);
        const ZovrekRun after = runZovrek(collect, m_capture.path(), fs.path());
        EXPECT_EQ(after.exitCode, 0) << c.name << ": " << after.err.toStdString();
        EXPECT_TRUE(contents(data + QStringLiteral("/Zovrek.json")).contains("owner@example.com")) << c.name;
        const ZovrekRun history
            = runZovrek({ QStringLiteral("history"), QStringLiteral("--json") }, m_capture.path(), fs.path());
        ASSERT_EQ(history.exitCode, 0) << c.name << ": " << history.err.toStdString();
        const size_t drives
            = Json::parse(runZovrek({ QStringLiteral("status"), QStringLiteral("--json") }, m_capture.path(), fs.path())
                              .out.toStdString())
                  .size();
        EXPECT_EQ(Json::parse(history.out.toStdString()).size(), 2 * drives) << c.name << ": the first and the last";
    }
}

// A link planted at a name the program writes is neither written through nor replaced: the
// file it points to stays as it was, and the run fails naming the file.
TEST_F(WriteFaults, APlantedLinkIsNeverFollowed)
{
    const QStringList names { QStringLiteral("Zovrek.json"), QStringLiteral("Datalog.json"),
        QStringLiteral("History.db"), QStringLiteral("zovrek.prom") };
    for (const QString &name : names) {
        QTemporaryDir programData;
        QTemporaryDir textfiles;
        QTemporaryDir elsewhere;
        const QString data = programData.path() + QStringLiteral("/Zovrek");
        const QStringList collect { QStringLiteral("collect"), QStringLiteral("--textfile"), textfiles.path() };
        ASSERT_EQ(runZovrek(collect, m_capture.path(), programData.path()).exitCode, 0);

        const QString victim = elsewhere.filePath(QStringLiteral("root-only"));
        {
            QFile file(victim);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("root:secret\n");
        }
        ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
        const QString link = (name == QLatin1String("zovrek.prom") ? textfiles.path() : data) + u'/' + name;
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(victim, link));

        changeTemperatures(m_capture.path(), 44);
        const ZovrekRun run = runZovrek(collect, m_capture.path(), programData.path());
        EXPECT_EQ(run.exitCode, 1) << name.toStdString() << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(name.toUtf8())) << name.toStdString() << ": " << run.err.toStdString();
        EXPECT_EQ(contents(victim), "root:secret\n") << name.toStdString();
        EXPECT_EQ(modeOf(victim), 0600u) << name.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << name.toStdString() << ": the link was replaced";
    }
}

// With no umask at all, the data folder is made 0755 and the files that hold personal data
// 0600; the textfile is 0644, as node_exporter under its own account reads it.
TEST_F(WriteFaults, FilesAreMadeWithTheirOwnModesWhateverTheUmask)
{
    QTemporaryDir programData;
    QTemporaryDir textfiles;
    const QString data = programData.path() + QStringLiteral("/Zovrek");
    const QStringList collect { QStringLiteral("collect"), QStringLiteral("--textfile"), textfiles.path() };
    const mode_t mask = ::umask(0);
    // The first run makes the folder; the window registers; the second run rewrites the profile.
    const ZovrekRun first = runZovrek(collect, m_capture.path(), programData.path());
    writeRegisteredProfile(data);
    const ZovrekRun run = runZovrek(collect, m_capture.path(), programData.path());
    ::umask(mask);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(modeOf(data), 0755u);
    for (const QString &name : kDataFiles)
        EXPECT_EQ(modeOf(data + u'/' + name), 0600u) << name.toStdString();
    EXPECT_EQ(modeOf(textfiles.filePath(QStringLiteral("zovrek.prom"))), 0644u);
}

TEST_F(WriteFaults, AReportThatCannotBeWrittenFails)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full here";
    QTemporaryDir programData;
    const ZovrekRun run = runZovrek(
        { QStringLiteral("report"), QStringLiteral("smart"), QStringLiteral("--output"), QStringLiteral("/dev/full") },
        m_capture.path(), programData.path());
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("/dev/full")) << run.err.toStdString();
}

} // namespace
