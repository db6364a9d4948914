/*
 * Settles the machine key and runs the external queries beside it, the network test and the
 * firmware's product key. newOrOldWKey leads: it prefers a key found by getoldData, otherwise asks
 * uniquID, and writes its choice to the key file, where a later call can find it. A product key is
 * hashed before it is written. "no data" and "could not run" travel as ordinary results between
 * these methods, so newOrOldWKey compares texts where one might expect an exception.
 */
#include "computer_info_getter.h"

#include "platform/network_test.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "platform/product_key_source.h"
#include "platform/settings.h"
#include "records/json_file.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringDecoder>

namespace {

const QString noData = QStringLiteral("no data");
const QString couldNotRun = QStringLiteral("could not run");

std::optional<QString> readText(const QString &path)
{
    const std::optional<std::string> text = records::readUtf8File(path);
    return text ? std::optional(QString::fromStdString(*text)) : std::nullopt;
}

void writeKeyFile(const QString &key)
{
    records::writeFileAtomically(ComputerInfoGetter::keyFilePath(), key.toUtf8());
}

} // namespace

QString ComputerInfoGetter::keyFilePath()
{
    return platform::dataFolder() + QStringLiteral("/ZovrekWkey.txt");
}

QString ComputerInfoGetter::earlierLogPath()
{
    return platform::dataFolder() + QStringLiteral("/logs/Zovrek.txt");
}

QCoro::Task<QString> ComputerInfoGetter::runcmd(QString command, QStringList arguments)
{
    const platform::ProcessResult result = co_await platform::processRunner().run(command, arguments);
    if (!result.started)
        co_return couldNotRun;
    // Decoding is strict: a single invalid byte makes the whole output count as not run, so no
    // half-decoded text reaches the callers.
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString output = decoder.decode(result.standardOutput);
    co_return decoder.hasError() ? couldNotRun : output;
}

QCoro::Task<bool> ComputerInfoGetter::ping()
{
    const QString host = platform::Settings::current().pingHost;
    // Linux tests name resolution alone and starts no ping program. Elsewhere the verdict comes
    // from the program's output, since runcmd does not pass on the exit code.
    if (platform::current() == platform::Os::Linux)
        co_return co_await platform::hostNameResolves(host);
    // g++ 12 rejects a braced list inside a co_await call ("array used as initializer").
    const QStringList arguments { host };
    const QString output = co_await runcmd(QString::fromLatin1("ping"), arguments);
    co_return platform::pingOutputFindsHost(output);
}

QCoro::Task<QString> ComputerInfoGetter::uniquID()
{
    if (platform::current() == platform::Os::Linux)
        co_return platform::firmwareProductKeyOutput(platform::msdmTablePath());
    co_return co_await runcmd(platform::productKeyQueryProgram(), platform::productKeyQueryArguments());
}

QCoro::Task<QString> ComputerInfoGetter::getoldData()
{
    // The log comes before the key file, so its key wins when both exist. From "wkey = abc123, os
    // = x" the piece after the marker is " = abc123, os = x"; cut at the comma, freed of "=" and
    // trimmed, it gives "abc123".
    if (const std::optional<QString> log = readText(earlierLogPath())) {
        const QStringList afterWkey = log->split(QString::fromLatin1("wkey"));
        if (afterWkey.size() > 1)
            co_return afterWkey.at(1).split(QLatin1Char(',')).first().remove(QLatin1Char('=')).trimmed();
    }
    // The content is returned untrimmed. An empty file gives an empty text, which newOrOldWKey
    // treats like a missing key.
    if (const std::optional<QString> keyFile = readText(keyFilePath()))
        co_return *keyFile;
    co_return noData;
}

QCoro::Task<QString> ComputerInfoGetter::newOrOldWKey()
{
    try {
        const QString found = co_await getoldData();
        QString key;
        if (found != noData && !found.isEmpty()) {
            // A product key in a found record is recognised in spite of a byte-order mark or white
            // space around it, and only its digest is kept.
            const QString productKey = withoutBomAndWhiteSpace(found);
            // A found text of another form is taken as a key settled earlier and kept unchanged,
            // so the machine keeps its key from one start to the next.
            key = isProductKeyForm(productKey) ? sha256Hex(productKey) : found;
        } else {
            const QString productKey
                = QString(co_await uniquID()).remove(QString::fromLatin1("OA3xOriginalProductKey")).trimmed();
            // An empty rest means the query named no key. Without this test the digest of an empty
            // text, or of "could not run", would become the same machine key on different
            // computers.
            key = productKey.isEmpty() || productKey == couldNotRun ? generateRandomString(32) : sha256Hex(productKey);
        }
        writeKeyFile(key);
        co_return key;
    } catch (const std::exception &) {
        // The query failed or the key file would not take the key: a random key instead.
    }
    // This write stands outside the try: if it fails as well, the caller gets the exception and
    // not a key that was never stored.
    const QString key = generateRandomString(32);
    writeKeyFile(key);
    co_return key;
}

QString ComputerInfoGetter::generateRandomString(int length)
{
    // bounded() excludes its upper limit, so the drawn index runs from 0 to 61 and stays inside
    // the alphabet.
    static const QString alphabet = QStringLiteral("AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz1234567890");
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text.append(alphabet.at(QRandomGenerator::global()->bounded(static_cast<int>(alphabet.size()))));
    return text;
}

QString ComputerInfoGetter::withoutBomAndWhiteSpace(const QString &text)
{
    QString trimmed = text.trimmed();
    // trimmed() leaves a byte-order mark in place, and white space may follow one, so each round
    // drops one mark and trims again.
    while (trimmed.startsWith(QChar(QChar::ByteOrderMark)))
        trimmed = trimmed.mid(1).trimmed();
    return trimmed;
}

bool ComputerInfoGetter::isProductKeyForm(const QString &text)
{
    // Five groups of five capitals or digits joined by "-", exactly.
    const QStringView key(text);
    constexpr qsizetype kGroup = 5;
    constexpr qsizetype kLength = 5 * kGroup + 4;
    if (key.size() != kLength)
        return false;
    for (qsizetype i = 0; i < kLength; ++i) {
        const char16_t c = key[i].unicode();
        // Positions 5, 11, 17 and 23 give remainder 5 when divided by 6 and must hold the hyphens;
        // the other 25 of the 29 positions hold capitals or digits.
        const bool separator = i % (kGroup + 1) == kGroup;
        if (separator ? c != u'-' : !((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

// Each character counts: a stray blank would give another digest and so another machine key, which
// is why newOrOldWKey trims product keys first.
QString ComputerInfoGetter::sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}
