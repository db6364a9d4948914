// Writes the profile and merges the drive-data log through the records library, one
// generation after another, so that a test can kill it at any moment and inspect what
// is left on disk. Every file's generation is a number the file itself carries:
//   profile:  each hardware member the refresh stores ends in " #<generation>";
//   data log: "driveNumber0"."driveRemainingCapacity" is the generation.
// Merge g also stores "driveNumber<k>" with k = (g - 1) % drives + 1, so the log grows
// by one entry per merge until it holds `drives` of them, then replaces them in turn.
//
// Usage: record_writer_child [--drives K] [--iterations N]
// The data folder comes from PROGRAMDATA, as for the program. Lines on stdout, each
// flushed before the next step starts (the logger's own entry lines come in between):
//   ready profile <P> datalog <L>   the generations found on disk (0: none yet)
//   writing profile <g>             before the refresh that writes generation g
//   wrote profile <g>               after it returned
//   writing datalog <g>             before the merge of generation g (entries logged)
//   saving datalog <g>              the merge hands the new text to the atomic write
//   wrote datalog <g>               after the merge returned
// Without --iterations it loops until killed. Exit status 2 for bad arguments, 3 when a
// record on disk carries no generation or an operation throws.

#include "records/data_folder.h"
#include "records/data_log.h"
#include "records/data_logger.h"
#include "records/json_file.h"
#include "records/profile.h"
#include "records/timestamp.h"
#include "state/api.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

namespace {

using records::Json;

void report(const char *what, const char *file, unsigned long long generation)
{
    std::fprintf(stdout, "%s %s %llu\n", what, file, generation);
    std::fflush(stdout);
}

bool parseCount(std::string_view text, unsigned long long &value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

QString marked(const char *text, unsigned long long generation)
{
    return QStringLiteral("%1 #%2").arg(QLatin1String(text)).arg(generation);
}

// Generation 0 stands for a file not written yet; nothing else may lack a marker.
unsigned long long profileGeneration()
{
    const std::optional<std::string> text = records::readUtf8File(records::profilePath());
    if (!text)
        return 0;
    const Json profile = records::parseJson(*text);
    const std::string name = profile.at("data").at("computerName").get<std::string>();
    const std::size_t mark = name.rfind(" #");
    unsigned long long generation = 0;
    if (mark == std::string::npos || !parseCount(std::string_view(name).substr(mark + 2), generation))
        throw records::RecordsError("the profile carries no generation");
    return generation;
}

// An empty file is what the merge leaves when it dies between making the file and
// writing it the first time; the merge itself reads it as an empty log.
unsigned long long dataLogGeneration()
{
    const std::optional<std::string> text = records::readUtf8File(records::dataLogPath());
    if (!text || text->empty())
        return 0;
    const Json log = records::parseJson(*text);
    const Json &capacity = log.at("driveNumber0").at("driveRemainingCapacity");
    if (!capacity.is_number_unsigned())
        throw records::RecordsError("the data log carries no generation");
    return capacity.get<unsigned long long>();
}

void writeProfile(unsigned long long generation)
{
    const records::ProfileHardware hardware {
        marked("DESKTOP-7Q2M4KD", generation),
        marked("Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz", generation),
        marked("Microsoft Windows 10 Pro", generation),
        marked("10.0.19045", generation),
        marked("3192", generation),
        marked("17096990720", generation),
    };
    Api api;
    api.driveCapacities = { marked("500107862016", generation), QStringLiteral("4000787030016") };
    api.driveLetters = { marked("C:", generation), QStringLiteral("D:") };
    api.driveFreeSpaces = { marked("112893902848", generation), QStringLiteral("1893902848000") };
    api.driveTypes = { marked("SSD", generation), QStringLiteral("HDD") };
    records::refreshProfile(hardware, api);
}

Json driveEntry(unsigned long long disk, const char *model, unsigned long long generation)
{
    const std::string number = std::to_string(disk);
    return { { "driveNumber" + number,
        { { "dOLC", records::currentTimestamp().toStdString() }, { "driveName", model }, { "diskNumber", number },
            { "driveHealth", 100.0 - static_cast<double>(generation % 50) / 2.0 },
            { "driveRemainingCapacity", generation } } } };
}

void mergeDataLog(unsigned long long generation, unsigned long long drives)
{
    records::DataLogger::log(driveEntry(0, "Samsung SSD 970 EVO Plus 500GB", generation));
    records::DataLogger::log(driveEntry((generation - 1) % drives + 1, "WDC WD40EFRX-68N32N0", generation));
    records::DataLogger::log(
        { { "batteryData", { { "dOLC", records::currentTimestamp().toStdString() }, { "batteryHealth", 93 } } } });
    report("writing", "datalog", generation);
    const records::MergeResult result
        = records::mergeDataLog(records::dataLogPath(), [generation](const QString &path, const QByteArray &bytes) {
              report("saving", "datalog", generation);
              records::writeFileAtomically(path, bytes);
          });
    if (!result.written)
        throw records::RecordsError("the merge of generation " + std::to_string(generation) + " wrote nothing");
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    unsigned long long drives = 200;
    unsigned long long iterations = 0;
    for (int i = 1; i < argc; i += 2) {
        unsigned long long *target = nullptr;
        if (std::strcmp(argv[i], "--drives") == 0)
            target = &drives;
        else if (std::strcmp(argv[i], "--iterations") == 0)
            target = &iterations;
        if (!target || i + 1 == argc || !parseCount(argv[i + 1], *target) || drives == 0) {
            std::fprintf(stderr, "usage: record_writer_child [--drives K>0] [--iterations N]\n");
            return 2;
        }
    }

    try {
        if (!records::makeDataFolder())
            throw records::RecordsError("cannot make the data folder");
        unsigned long long profile = profileGeneration();
        unsigned long long dataLog = dataLogGeneration();
        std::fprintf(stdout, "ready profile %llu datalog %llu\n", profile, dataLog);
        std::fflush(stdout);
        for (unsigned long long done = 0; iterations == 0 || done < iterations; ++done) {
            report("writing", "profile", ++profile);
            writeProfile(profile);
            report("wrote", "profile", profile);
            mergeDataLog(++dataLog, drives);
            report("wrote", "datalog", dataLog);
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "record_writer_child: %s\n", error.what());
        return 3;
    }
    return 0;
}
