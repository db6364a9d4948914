#include "records/data_folder.h"
#include "records/json_file.h"
#include "records/profile.h"
#include "records_fixture.h"

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using records::Json;
using Clock = std::chrono::steady_clock;

// Merge g stores "driveNumber<(g - 1) % drives + 1>": the log grows to this many drive
// entries (about 39 kB) and then replaces them in turn.
constexpr unsigned long long drives = 200;

// Only a hung writer comes near it: under the sanitizers on a busy machine the first
// writes can take seconds.
constexpr auto startLimit = std::chrono::seconds(60);

// A loop of the writer (profile refresh plus a merge) takes about 15 ms, most of it the
// atomic writes waiting for the disk, so a kill up to 30 ms after the first completed
// writes lands at a uniformly random point of the next two or three loops.
constexpr long long defaultMaxDelayMicroseconds = 30000;
constexpr unsigned long long defaultTrials = 200;

// The refresh's hardware members, each of which the writer marks with its generation.
const char *const markedMembers[] = { "computerName", "cpu", "os", "buildVersion", "cpuSpeed", "ramCapacity",
    "hddCapacity", "osDriveLetter", "totalCapacity", "freeSpace", "driveType" };

unsigned long long environmentNumber(const char *name, unsigned long long fallback)
{
    const char *text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char *end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0' || errno != 0) {
        ADD_FAILURE() << name << "=" << text << " is not a number";
        return fallback;
    }
    return value;
}

// The writer as a child process with its stdout on a pipe. Only the writer's progress
// lines are kept; the logger's entry lines are read and dropped, so that the pipe never
// fills and stalls the writer.
class WriterProcess {
public:
    explicit WriterProcess(std::vector<std::string> arguments)
    {
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
            return;
        m_output = pipeEnds[0];
        arguments.insert(arguments.begin(), program);
        std::vector<char *> argv;
        for (std::string &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        if (::posix_spawn(&m_pid, program, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
    }

    ~WriterProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            reap();
        }
        if (m_output >= 0)
            ::close(m_output);
    }

    WriterProcess(const WriterProcess &) = delete;
    WriterProcess &operator=(const WriterProcess &) = delete;

    bool running() const { return m_pid > 0; }
    const std::vector<std::string> &lines() const { return m_lines; }

    // Reads until a new line satisfies `done`; false when the output ends or `deadline`
    // passes first.
    template <class Done> bool readUntil(Clock::time_point deadline, Done done)
    {
        std::size_t checked = m_lines.size();
        for (;;) {
            for (; checked < m_lines.size(); ++checked) {
                if (done(m_lines[checked]))
                    return true;
            }
            if (!readSome(deadline))
                return false;
        }
    }

    void readUntil(Clock::time_point deadline)
    {
        readUntil(deadline, [](const std::string &) { return false; });
    }

    // The wait status of the killed writer, with all it wrote before it died read in.
    int kill()
    {
        ::kill(m_pid, SIGKILL);
        return finish();
    }

    // Reads to the end of the output, then the wait status.
    int finish()
    {
        while (readSome(Clock::time_point::max())) { }
        return reap();
    }

private:
    static constexpr const char *program = ZOVREK_BIN_DIR "/record_writer_child";

    int reap()
    {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
        m_pid = -1;
        return status;
    }

    // False at the end of the output or once `deadline` has passed.
    bool readSome(Clock::time_point deadline)
    {
        if (m_output < 0)
            return false;
        pollfd ready { m_output, POLLIN, 0 };
        timespec wait {};
        const timespec *limit = nullptr;
        if (deadline != Clock::time_point::max()) {
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero())
                return false;
            const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            wait = { static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000) };
            limit = &wait;
        }
        const int polled = ::ppoll(&ready, 1, limit, nullptr);
        if (polled < 0)
            return errno == EINTR;
        if (polled == 0)
            return false;
        char bytes[8192];
        const ssize_t count = ::read(m_output, bytes, sizeof bytes);
        if (count < 0)
            return errno == EINTR;
        if (count == 0) {
            ::close(m_output);
            m_output = -1;
            return false;
        }
        m_pending.append(bytes, static_cast<std::size_t>(count));
        std::size_t start = 0;
        for (std::size_t end; (end = m_pending.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string line = m_pending.substr(start, end - start);
            if (!line.empty() && line.front() != '{')
                m_lines.push_back(std::move(line));
        }
        m_pending.erase(0, start);
        return true;
    }

    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_pending;
    std::vector<std::string> m_lines;
};

// One record's progress as the writer's lines tell it.
struct Progress {
    unsigned long long written = 0; // the last generation reported complete
    bool writing = false; // the next generation had been started when the writer died
    bool saving = false; // ... and its text had been handed to the atomic write
};

Progress progressOf(const std::vector<std::string> &lines, const std::string &file, unsigned long long start)
{
    Progress progress { start };
    for (const std::string &line : lines) {
        std::istringstream words(line);
        std::string what;
        std::string name;
        unsigned long long generation = 0;
        if (!(words >> what >> name >> generation) || name != file || what == "ready")
            continue;
        EXPECT_EQ(generation, progress.written + 1) << "out of order: " << line;
        if (what == "wrote")
            progress = { generation };
        else if (what == "writing")
            progress.writing = true;
        else if (what == "saving")
            progress.saving = true;
    }
    return progress;
}

testing::AssertionResult readJson(const QString &path, Json &value)
{
    const std::optional<std::string> text = records::readUtf8File(path);
    if (!text)
        return testing::AssertionFailure() << path.toStdString() << " is missing or not UTF-8 text";
    try {
        value = records::parseJson(*text);
    } catch (const records::RecordsError &error) {
        return testing::AssertionFailure()
            << path.toStdString() << " (" << text->size() << " bytes) does not parse: " << error.what();
    }
    if (!value.is_object())
        return testing::AssertionFailure() << path.toStdString() << " is not a JSON object";
    return testing::AssertionSuccess();
}

// The profile's generation, after checking that it is the refresh's whole output: the
// built-in member list in its order and every hardware member from one generation.
testing::AssertionResult readProfileGeneration(unsigned long long &generation)
{
    Json profile;
    if (testing::AssertionResult read = readJson(records::profilePath(), profile); !read)
        return read;
    const auto data = profile.find("data");
    if (profile.value("success", Json()) != true || data == profile.end() || !data->is_object())
        return testing::AssertionFailure() << "the profile lost \"success\" or \"data\": " << profile.dump();
    std::vector<std::string> keys;
    std::vector<std::string> expectedKeys;
    for (const auto &member : data->items())
        keys.push_back(member.key());
    const Json builtIn = records::defaultProfile();
    for (const auto &member : builtIn.at("data").items())
        expectedKeys.push_back(member.key());
    if (keys != expectedKeys)
        return testing::AssertionFailure() << "the profile's members changed: " << data->dump();
    std::set<std::string> marks;
    for (const char *member : markedMembers) {
        const std::string value = data->value(member, std::string());
        const std::size_t mark = value.rfind(" #");
        marks.insert(mark == std::string::npos ? std::string("(none)") : value.substr(mark + 2));
    }
    if (marks.size() != 1 || data->value("active", Json()) != 1)
        return testing::AssertionFailure() << "the profile mixes generations: " << data->dump();
    generation = std::stoull(*marks.begin());
    return testing::AssertionSuccess();
}

// The log's generation g, after checking every entry against what merges 1..g store.
testing::AssertionResult readDataLogGeneration(unsigned long long &generation)
{
    Json log;
    if (testing::AssertionResult read = readJson(records::dataLogPath(), log); !read)
        return read;
    const Json marker = log.value("driveNumber0", Json::object()).value("driveRemainingCapacity", Json());
    if (!marker.is_number_unsigned() || marker.get<unsigned long long>() == 0)
        return testing::AssertionFailure() << "the data log carries no generation: " << log.dump();
    generation = marker.get<unsigned long long>();
    const unsigned long long stored = std::min(generation, drives);
    std::vector<std::string> expectedKeys { "driveNumber0", "driveNumber1", "batteryData" };
    for (unsigned long long disk = 2; disk <= stored; ++disk)
        expectedKeys.push_back("driveNumber" + std::to_string(disk));
    std::vector<std::string> keys;
    for (const auto &entry : log.items())
        keys.push_back(entry.key());
    if (keys != expectedKeys)
        return testing::AssertionFailure() << "generation " << generation << " of the data log holds " << keys.size()
                                           << " entries, not " << expectedKeys.size();
    for (unsigned long long disk = 1; disk <= stored; ++disk) {
        const Json &entry = log["driveNumber" + std::to_string(disk)];
        const unsigned long long lastWritten = generation - (generation - disk) % drives;
        if (entry.value("driveRemainingCapacity", Json()) != lastWritten
            || entry.value("diskNumber", Json()) != std::to_string(disk))
            return testing::AssertionFailure()
                << "generation " << generation << " of the data log mixes in " << entry.dump();
    }
    if (log["batteryData"].value("batteryHealth", Json()) != 93)
        return testing::AssertionFailure() << "the battery entry changed: " << log["batteryData"].dump();
    return testing::AssertionSuccess();
}

// What an interrupted atomic write may leave: anything in the folder besides the two
// records.
std::vector<std::string> leftovers(const QString &folder)
{
    std::vector<std::string> names;
    for (const QString &name :
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (name != QLatin1String("Zovrek.json") && name != QLatin1String("Datalog.json"))
            names.push_back(name.toStdString());
    }
    return names;
}

std::string readyLine(unsigned long long profile, unsigned long long dataLog)
{
    return "ready profile " + std::to_string(profile) + " datalog " + std::to_string(dataLog);
}

class CrashSafety : public RecordsTest {
protected:
    static std::vector<std::string> writerArguments(std::vector<std::string> more = {})
    {
        std::vector<std::string> arguments { "--drives", std::to_string(drives) };
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
};

// The checks themselves, on runs that end on their own: the log's rotation, both records
// at the last generation, and a second run picking up where the first stopped.
TEST_F(CrashSafety, UninterruptedRunsLeaveTheLastGenerationAndResumeFromIt)
{
    struct Run {
        unsigned long long iterations;
        unsigned long long expected;
    };
    const Run runs[] = { { 1, 1 }, { drives + 5, drives + 6 }, { 2, drives + 8 } };
    unsigned long long ready = 0;
    for (const Run &run : runs) {
        WriterProcess writer(writerArguments({ "--iterations", std::to_string(run.iterations) }));
        ASSERT_TRUE(writer.running());
        const int status = writer.finish();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
        ASSERT_FALSE(writer.lines().empty());
        EXPECT_EQ(writer.lines().front(), readyLine(ready, ready));
        EXPECT_EQ(writer.lines().back(), "wrote datalog " + std::to_string(run.expected));
        unsigned long long profile = 0;
        unsigned long long dataLog = 0;
        ASSERT_TRUE(readProfileGeneration(profile));
        ASSERT_TRUE(readDataLogGeneration(dataLog));
        EXPECT_EQ(profile, run.expected);
        EXPECT_EQ(dataLog, run.expected);
        EXPECT_EQ(leftovers(folder()), std::vector<std::string>());
        ready = run.expected;
    }
}

// Kills the writer at random moments, each trial resuming from what the last one left.
// After every kill both records must parse and hold the generation last reported
// complete or, when the next one had been started, that next one: nothing in between.
// ZOVREK_CRASH_TRIALS, ZOVREK_CRASH_SEED and ZOVREK_CRASH_MAX_DELAY_US override the
// trial count, the seed (to replay a run's delays) and the kill window.
TEST_F(CrashSafety, KilledWritersLeaveTheOldOrTheNewRecords)
{
    const unsigned long long trials = environmentNumber("ZOVREK_CRASH_TRIALS", defaultTrials);
    const unsigned long long seed = environmentNumber("ZOVREK_CRASH_SEED", std::random_device()());
    const auto maxDelay
        = static_cast<long long>(environmentNumber("ZOVREK_CRASH_MAX_DELAY_US", defaultMaxDelayMicroseconds));
    std::printf(
        "crash trials %llu, seed %llu, kill 0-%lld us after the first completed writes\n", trials, seed, maxDelay);
    RecordProperty("seed", std::to_string(seed));
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<long long> delay(0, maxDelay);

    struct Tally {
        unsigned long long midWrite = 0; // the writer died inside the operation
        unsigned long long midSave = 0; // ... after handing the text to the atomic write
        unsigned long long foundNew = 0; // ... and the new generation was already on disk
    };
    Tally profileTally;
    Tally dataLogTally;
    std::set<std::string> leftoverNames;
    unsigned long long trialsWithNewLeftovers = 0;
    unsigned long long profile = 0;
    unsigned long long dataLog = 0;

    for (unsigned long long trial = 1; trial <= trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial) + " of seed " + std::to_string(seed));
        const auto wait = std::chrono::microseconds(delay(random));
        WriterProcess writer(writerArguments());
        ASSERT_TRUE(writer.running());
        bool profileWritten = false;
        bool dataLogWritten = false;
        const bool bothWritten = writer.readUntil(Clock::now() + startLimit, [&](const std::string &line) {
            profileWritten = profileWritten || line.starts_with("wrote profile ");
            dataLogWritten = dataLogWritten || line.starts_with("wrote datalog ");
            return profileWritten && dataLogWritten;
        });
        ASSERT_TRUE(bothWritten) << "the writer never completed its first writes";
        writer.readUntil(Clock::now() + wait);
        const int status = writer.kill();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended by itself: " << status;
        ASSERT_EQ(writer.lines().front(), readyLine(profile, dataLog));

        const struct {
            const char *file;
            unsigned long long &generation;
            Tally &tally;
            testing::AssertionResult (*read)(unsigned long long &);
        } files[] = { { "profile", profile, profileTally, readProfileGeneration },
            { "datalog", dataLog, dataLogTally, readDataLogGeneration } };
        for (const auto &record : files) {
            const Progress progress = progressOf(writer.lines(), record.file, record.generation);
            unsigned long long onDisk = 0;
            ASSERT_TRUE(record.read(onDisk)) << record.file;
            if (progress.writing) {
                ++record.tally.midWrite;
                record.tally.midSave += progress.saving ? 1 : 0;
                record.tally.foundNew += onDisk == progress.written + 1 ? 1 : 0;
                ASSERT_TRUE(onDisk == progress.written || onDisk == progress.written + 1)
                    << record.file << " holds generation " << onDisk << " while " << progress.written
                    << " was complete and the next one started";
            } else {
                ASSERT_EQ(onDisk, progress.written) << record.file << " after a completed write";
            }
            record.generation = onDisk;
        }

        const std::vector<std::string> left = leftovers(folder());
        bool newLeftover = false;
        for (const std::string &name : left) {
            // A killed write leaves its hidden temporary file beside the record.
            EXPECT_TRUE(name.starts_with(".Zovrek.json.") || name.starts_with(".Datalog.json."))
                << "an unknown file in the data folder: " << name;
            newLeftover = leftoverNames.insert(name).second || newLeftover;
        }
        trialsWithNewLeftovers += newLeftover ? 1 : 0;
    }

    std::printf("profile: %llu kills mid-refresh, %llu found the new generation\n", profileTally.midWrite,
        profileTally.foundNew);
    std::printf("data log: %llu kills mid-merge, %llu of them in the atomic write, %llu found the new generation\n",
        dataLogTally.midWrite, dataLogTally.midSave, dataLogTally.foundNew);
    std::printf("final generations: profile %llu, data log %llu; %zu leftover files in the data folder after %llu "
                "trials (%llu trials added some)\n",
        profile, dataLog, leftoverNames.size(), trials, trialsWithNewLeftovers);
    for (const std::string &name : leftoverNames)
        std::printf("  leftover: %s\n", name.c_str());
}

} // namespace
