/*
 * Turns the facts of one alert into what a target is sent: an e-mail with headers and a base64
 * body, or the headers and body of a webhook's POST in JSON, ntfy or Slack form. The readable
 * forms share detailLines for their wording and differ in how they guard outside text: line breaks
 * are flattened where a header or a line could be split, and markup characters are escaped for
 * Slack. toJson and fromJson carry the same facts through storage. No state is kept, so equal
 * facts for an equal target give an equal message.
 */
#include "alert_message.h"

#include <QLocale>
#include <QUrl>
#include <nlohmann/json.hpp>

namespace notify {
namespace {

using Json = nlohmann::ordered_json;

// A header's value on one line: a line break in an outside text would begin a header of its own.
QString oneLine(const QString &text)
{
    return QString(text).replace(u'\r', u' ').replace(u'\n', u' ');
}

// RFC 2047 for a header value that is not plain ASCII.
QByteArray headerText(const QString &text)
{
    // Flattened before the test, so a line break becomes a plain space and does not force the
    // encoded form. A tab or other control character does, as the plain range is 0x20 to 0x7E.
    const QString line = oneLine(text);
    bool ascii = true;
    for (const QChar c : line)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (ascii)
        return line.toLatin1();
    // The UTF-8 bytes in base64: "é" is C3 A9 and gives =?UTF-8?B?w6k=?=.
    return "=?UTF-8?B?" + line.toUtf8().toBase64() + "?=";
}

QString healthText(const std::optional<double> &health)
{
    // The C locale keeps the digits the same whatever the system's language; 97.6 reads "98 %".
    return health ? QStringLiteral("%1 %").arg(QLocale::c().toString(*health, 'f', 0)) : QStringLiteral("unknown");
}

QString timeText(qint64 time)
{
    // UTC in whole seconds, whatever the computer's time zone: 0 gives 1970-01-01T00:00:00Z.
    return QDateTime::fromMSecsSinceEpoch(time, Qt::UTC).toString(Qt::ISODate);
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

QString subjectOf(const AlertFacts &facts)
{
    // Both values go in through one arg call, so a "%2" inside a computer name is not taken for a
    // placeholder.
    return QStringLiteral("Zovrek on %1: %2").arg(facts.computer, facts.text);
}

// The lines every form shares after the alert's own sentence.
QStringList detailLines(const AlertFacts &facts)
{
    QStringList lines;
    lines << QStringLiteral("Computer: %1").arg(oneLine(facts.computer));
    // Facts that concern no drive, such as testMessage's, get no drive lines. Either a model or a
    // serial is enough to show the three.
    if (!facts.model.isEmpty() || !facts.serial.isEmpty()) {
        lines << QStringLiteral("Drive: %1").arg(oneLine(facts.model))
              << QStringLiteral("Serial: %1").arg(oneLine(facts.serial))
              << QStringLiteral("Health: %1").arg(healthText(facts.health));
    }
    lines << QStringLiteral("Time: %1").arg(timeText(facts.time));
    return lines;
}

QString slackEscaped(const QString &text)
{
    // The ampersand must go first: replaced last, it would turn a fresh "&lt;" into "&amp;lt;".
    return QString(text)
        .replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
}

// ntfy's priorities: a drive that says it fails or shows a new critical issue is urgent.
QByteArray ntfyPriority(const QString &kind)
{
    if (kind == QLatin1String("verdict") || kind == QLatin1String("critical issue"))
        return "urgent";
    if (kind == QLatin1String("temperature") || kind == QLatin1String("test"))
        return "default";
    // Kinds not named above, such as "health" or "self-test", end here, and so would a new one.
    return "high";
}

} // namespace

QByteArray AlertFacts::toJson() const
{
    // Time stays in milliseconds, unlike in the webhook's JSON, so fromJson gets the exact number
    // back. A missing health is written as null, which keeps it apart from a real 0.
    Json json { { "alert", alertId }, { "time", time }, { "computer", utf8(computer) }, { "model", utf8(model) },
        { "serial", utf8(serial) }, { "kind", utf8(kind) }, { "text", utf8(text) }, { "before", utf8(before) },
        { "after", utf8(after) }, { "health", health ? Json(*health) : Json() } };
    // Bytes that are not valid UTF-8 come out as U+FFFD; the default handler would throw on them.
    return QByteArray::fromStdString(json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<AlertFacts> AlertFacts::fromJson(const QByteArray &text)
{
    // With exceptions off, broken text gives a discarded value, which then fails the object test.
    const Json json = Json::parse(text.toStdString(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    // A missing key or one of another type gives an empty text (or 0 below), so an object that
    // lacks a field still loads.
    auto string = [&json](const char *key) {
        const auto it = json.find(key);
        return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    auto number = [&json](const char *key) {
        const auto it = json.find(key);
        return it != json.end() && it->is_number_integer() ? it->get<qint64>() : qint64(0);
    };
    // Values are matched by position, so they must follow the order of AlertFacts' members; two
    // swapped texts would still compile.
    AlertFacts facts { number("alert"), number("time"), string("computer"), string("model"), string("serial"),
        string("kind"), string("text"), string("before"), string("after"), std::nullopt };
    const auto health = json.find("health");
    if (health != json.end() && health->is_number())
        facts.health = health->get<double>();
    return facts;
}

AlertFacts AlertFacts::testMessage(const QString &computer, qint64 time)
{
    // alertId stays 0 and the drive's fields stay empty.
    AlertFacts facts;
    facts.time = time;
    facts.computer = computer;
    facts.kind = QStringLiteral("test");
    facts.text = QStringLiteral("Test message: alerts of this computer reach this target");
    return facts;
}

QByteArray emailMessage(const NotifyTarget &target, const AlertFacts &facts)
{
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(facts.time, Qt::UTC);
    QByteArray message;
    auto header = [&message](const char *name, const QByteArray &value) {
        message += name;
        message += ": ";
        message += value;
        message += "\r\n";
    };
    header("From", oneLine(target.from).toUtf8());
    QStringList to;
    for (const QString &address : target.to)
        to.append(oneLine(address));
    header("To", to.join(QStringLiteral(", ")).toUtf8());
    header("Subject", headerText(subjectOf(facts)));
    // The fixed +0000 is true only because the time was made in UTC; the C locale gives the
    // English day and month names the header requires.
    header("Date", QLocale::c().toString(time, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss '+0000'")).toLatin1());
    // Built from the alert's id and time, so sending the same facts again repeats the id. The host
    // is the ASCII form of the computer's name, or "localhost" when that conversion gives nothing.
    header("Message-ID",
        QStringLiteral("<zovrek-%1-%2@%3>")
            .arg(facts.alertId)
            .arg(facts.time)
            .arg(QString::fromLatin1(QUrl::toAce(facts.computer)).isEmpty()
                    ? QStringLiteral("localhost")
                    : QString::fromLatin1(QUrl::toAce(facts.computer)))
            .toLatin1());
    header("MIME-Version", "1.0");
    header("Content-Type", "text/plain; charset=UTF-8");
    header("Content-Transfer-Encoding", "base64");
    // The empty line ends the headers; a header added after it would become part of the body.
    message += "\r\n";
    const QString body = oneLine(facts.text) + QStringLiteral("\n\n") + detailLines(facts).join(u'\n') + u'\n';
    const QByteArray encoded = body.toUtf8().toBase64();
    // MIME allows at most 76 characters in a base64 line: 200 characters go out as 76, 76 and 48.
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        message += encoded.mid(i, 76) + "\r\n";
    return message;
}

WebhookRequest webhookRequest(const NotifyTarget &target, const AlertFacts &facts)
{
    WebhookRequest request;
    switch (target.format) {
    case NotifyTarget::Format::Json: {
        request.headers.append("Content-Type: application/json");
        const Json json { { "time", utf8(timeText(facts.time)) }, { "computer", utf8(facts.computer) },
            { "model", utf8(facts.model) }, { "serial", utf8(facts.serial) }, { "kind", utf8(facts.kind) },
            { "text", utf8(facts.text) }, { "health", facts.health ? Json(*facts.health) : Json() },
            { "before", utf8(facts.before) }, { "after", utf8(facts.after) } };
        request.body = QByteArray::fromStdString(json.dump(-1, ' ', false, Json::error_handler_t::replace));
        break;
    }
    case NotifyTarget::Format::Ntfy:
        request.headers.append("Content-Type: text/plain; charset=utf-8");
        request.headers.append("Title: " + headerText(QStringLiteral("Zovrek on %1").arg(facts.computer)));
        request.headers.append("Priority: " + ntfyPriority(facts.kind));
        request.headers.append("Tags: warning,zovrek");
        request.body = (oneLine(facts.text) + u'\n' + detailLines(facts).join(u'\n')).toUtf8();
        break;
    case NotifyTarget::Format::Slack: {
        request.headers.append("Content-Type: application/json");
        // The first detail line, the computer, is dropped because the bold title already names it.
        // The asterisks stay outside the escaped texts.
        const QString text = QStringLiteral("*Zovrek on %1*: %2\n%3")
                                 .arg(slackEscaped(facts.computer), slackEscaped(facts.text),
                                     slackEscaped(detailLines(facts).mid(1).join(u'\n')));
        request.body = QByteArray::fromStdString(
            Json { { "text", utf8(text) } }.dump(-1, ' ', false, Json::error_handler_t::replace));
        break;
    }
    }
    return request;
}

} // namespace notify
