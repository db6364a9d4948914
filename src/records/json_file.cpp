#include "json_file.h"

#include "event_log.h"
#include "platform/file_write.h"

#include <QFile>
#include <QStringDecoder>

namespace records {

std::optional<std::string> readUtf8File(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    [[maybe_unused]] const QString decoded = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return bytes.toStdString();
}

namespace {

// The records are three levels deep. The JSON library reads iteratively but copies and writes
// recursively, with an indent per level: a file nested a few thousand levels deep would grow
// quadratically on its next write, and deeper still overflow the stack. 64 as in .NET's readers.
constexpr int maxNesting = 64;

} // namespace

Json parseJson(const std::string &text)
{
    bool tooDeep = false;
    // A container below the limit is discarded unbuilt; the parse goes on only to find the text's end.
    const Json::parser_callback_t refuseDeep = [&tooDeep](int depth, Json::parse_event_t event, Json &) {
        if (depth < maxNesting
            || (event != Json::parse_event_t::object_start && event != Json::parse_event_t::array_start))
            return true;
        tooDeep = true;
        return false;
    };
    Json value;
    try {
        value = Json::parse(text, refuseDeep);
    } catch (const Json::exception &error) {
        throw RecordsError(error.what());
    }
    if (tooDeep)
        throw RecordsError("the JSON text is nested deeper than " + std::to_string(maxNesting) + " levels");
    return value;
}

QByteArray jsonText(const Json &value)
{
    try {
        const std::string text = value.dump(2, ' ', false, Json::error_handler_t::strict);
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    } catch (const Json::exception &error) {
        throw RecordsError(error.what());
    }
}

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    if (const std::optional<QString> failure = platform::replaceFile(path, bytes, platform::kPrivateFileMode)) {
        appendEvent(QStringLiteral("a write was refused, the file kept as it was: ") + *failure);
        throw RecordsError(failure->toStdString());
    }
}

} // namespace records
