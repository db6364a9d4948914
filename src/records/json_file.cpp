#include "json_file.h"

#include <QFile>
#include <QSaveFile>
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

Json parseJson(const std::string &text)
{
    try {
        return Json::parse(text);
    } catch (const Json::exception &error) {
        throw RecordsError(error.what());
    }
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw RecordsError("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw RecordsError("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}

} // namespace records
