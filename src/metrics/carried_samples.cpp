/*
 * Reads exposition text back into samples and picks out those of drives that are asleep, so that
 * their last figures can be written again. The text is cut into lines, each line is read into a
 * family, labels and a value, and a line that fails at any step is dropped without affecting the
 * others. The selection then filters the parsed samples by family prefix and device label.
 */
#include "carried_samples.h"

#include <QByteArray>
#include <algorithm>
#include <optional>

namespace metrics {
namespace {

// `name="value",...}` from just after the opening brace; the index past the closing brace.
std::optional<size_t> readLabels(std::string_view line, size_t at, Sample &sample)
{
    // Each round starts at a label name and ends past its closing quote and an optional comma, so
    // both `{}` and a trailing comma are accepted.
    while (at < line.size() && line[at] != '}') {
        const size_t equals = line.find('=', at);
        if (equals == std::string_view::npos || equals + 1 >= line.size() || line[equals + 1] != '"')
            return std::nullopt;
        std::string name(line.substr(at, equals - at));
        std::string value;
        size_t i = equals + 2;
        for (; i < line.size() && line[i] != '"'; ++i) {
            // Undoes the writer's escaping: `\n` becomes a line feed, and any other escaped
            // character stands for itself. Skipping the backslash here also keeps an escaped quote
            // from ending the value.
            if (line[i] == '\\' && i + 1 < line.size()) {
                ++i;
                value += line[i] == 'n' ? '\n' : line[i];
            } else {
                value += line[i];
            }
        }
        if (i >= line.size())
            return std::nullopt;
        sample.labels.emplace_back(std::move(name), std::move(value));
        at = i + 1;
        if (at < line.size() && line[at] == ',')
            ++at;
    }
    // The text ran out before a closing brace, as in a line cut short.
    if (at >= line.size())
        return std::nullopt;
    return at + 1;
}

std::optional<Sample> readSample(std::string_view line)
{
    Sample sample;
    // The name ends at a brace or a space, whichever comes first: `a{b="c"} 5` gives `a` and goes
    // on to the labels, `a 5` goes straight to the value.
    const size_t nameEnd = line.find_first_of("{ ");
    if (nameEnd == 0 || nameEnd == std::string_view::npos)
        return std::nullopt;
    sample.family = std::string(line.substr(0, nameEnd));
    size_t at = nameEnd;
    if (line[at] == '{') {
        const std::optional<size_t> end = readLabels(line, at + 1, sample);
        if (!end)
            return std::nullopt;
        at = *end;
    }
    if (at >= line.size() || line[at] != ' ')
        return std::nullopt;
    // The value, without the time stamp a sample may carry after it. Read with Qt: the C
    // library's reading follows the locale's decimal mark.
    std::string_view value = line.substr(at + 1);
    value = value.substr(0, value.find(' '));
    bool ok = false;
    sample.value = QByteArray(value.data(), static_cast<qsizetype>(value.size())).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return sample;
}

const std::string *labelOf(const Sample &sample, std::string_view name)
{
    const auto found = std::find_if(
        sample.labels.begin(), sample.labels.end(), [name](const auto &label) { return label.first == name; });
    return found == sample.labels.end() ? nullptr : &found->second;
}

} // namespace

std::vector<Sample> parseExposition(std::string_view text)
{
    std::vector<Sample> samples;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.front() != '#') {
            if (std::optional<Sample> sample = readSample(line))
                samples.push_back(std::move(*sample));
        }
        // On a last line without a line feed this steps past the end of the text, which ends the
        // loop.
        start = end + 1;
    }
    return samples;
}

std::vector<Sample> sleepingDriveSamples(
    std::string_view previous, const std::set<std::string> &asleep, const std::set<std::string> &readNow)
{
    std::vector<Sample> carried;
    if (asleep.empty())
        return carried;
    for (Sample &sample : parseExposition(previous)) {
        if (sample.family.rfind("zovrek_drive_", 0) != 0)
            continue;
        // Points into the sample's own labels, so it may be used only until the sample is moved
        // below.
        const std::string *device = labelOf(sample, "device");
        if (!device || !asleep.contains(*device) || readNow.contains(*device))
            continue;
        // The old text may still say 1 from the collection that read the drive.
        if (sample.family == "zovrek_drive_active")
            sample.value = 0;
        carried.push_back(std::move(sample));
    }
    return carried;
}

} // namespace metrics
