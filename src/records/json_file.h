#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace records {

// Records keep their members in insertion order: an updated member keeps its place, a
// new one goes to the end.
using Json = nlohmann::ordered_json;

// Base of every failure the records report. Operations that can fail throw a subclass
// of it; operations whose failure is absorbed say so and never throw.
class RecordsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole file as UTF-8 text; no value when it is missing, unreadable or not valid
// UTF-8 (readers that treat a failed read as the empty text use value_or).
std::optional<std::string> readUtf8File(const QString &path);

// Throws RecordsError, carrying the parser's own message, for empty or malformed text, and
// for text nested deeper than 64 levels (records are three deep).
Json parseJson(const std::string &text);

// Two blanks of indent per level, non-ASCII written as it is, no line break after the
// final brace. Throws RecordsError for a string that is not valid UTF-8: such a file
// could never be read back, so it is refused rather than written or silently altered.
QByteArray jsonText(const Json &value);

// Replaces the file as platform::replaceFile does, readable by its owner only: a crash or a
// full disk leaves the old file whole. The folder must exist. Throws RecordsError with one
// line naming the file.
void writeFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace records
