/*
 * Reads the notification settings, an INI-like text of [target NAME] sections, into checked
 * targets and a list of problems. parseNotifyConfig first gathers the sections with their line
 * numbers, then passes each one without a fault so far to checkedTarget, which gives a target or
 * the reason it is skipped. A bad section costs only its own target, and the others still load.
 * readNotifyConfig adds what only the file can tell, namely whether it opens and who may read it.
 */
#include "notify_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace notify {
namespace {

// A section as read, before it is checked: its keys with their lines.
struct Section {
    QString name;
    int line = 0;
    // Runs parallel to lines: entry i of one belongs to entry i of the other, so both must grow
    // together.
    QList<std::pair<QString, QString>> keys;
    QList<int> lines;
    QString fault; // the first line's fault, already "LINE: text"
};

// Minutes since midnight, 0 to 1439: "7:05" gives 7 * 60 + 5 = 425. "24:00" does not match and
// gives nullopt.
std::optional<int> minuteOfDay(const QString &text)
{
    static const QRegularExpression time(QStringLiteral("^([01]?[0-9]|2[0-3]):([0-5][0-9])$"));
    const QRegularExpressionMatch match = time.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt() * 60 + match.captured(2).toInt();
}

// The target of `section`, or the reason it is skipped ("LINE: text").
std::optional<NotifyTarget> checkedTarget(const Section &section, bool othersCanRead, QString &fault)
{
    // Works in two passes: the loop checks each key by itself, and the part after it checks what
    // the type requires or forbids, since type may come after the other keys. A repeated key
    // overrides the earlier value, except that to and min-kind add to their lists.
    NotifyTarget target;
    target.name = section.name;
    QString type;
    int typeLine = section.line;
    int passwordLine = 0;
    bool hasFormat = false;
    int formatLine = 0;
    // Sets the caller's fault and returns nullopt in one step, so that a skipped target comes with
    // its reason.
    auto fail = [&fault](int line, const QString &text) {
        fault = QStringLiteral("%1: %2").arg(line).arg(text);
        return std::nullopt;
    };
    for (qsizetype i = 0; i < section.keys.size(); ++i) {
        const auto &[key, value] = section.keys.at(i);
        const int line = section.lines.at(i);
        if (key == QLatin1String("type")) {
            type = value;
            typeLine = line;
        } else if (key == QLatin1String("smtp")) {
            target.smtp = value;
        } else if (key == QLatin1String("tls")) {
            if (value != QLatin1String("on") && value != QLatin1String("off"))
                return fail(line, QStringLiteral("tls is 'on' or 'off', not '%1'").arg(value));
            target.tls = value == QLatin1String("on");
        } else if (key == QLatin1String("from")) {
            target.from = value;
        } else if (key == QLatin1String("to")) {
            // Empty pieces are passed over, so a trailing comma does no harm. A value of commas
            // alone leaves the list empty, which an e-mail target is later refused for.
            for (const QString &address : value.split(u',', Qt::SkipEmptyParts)) {
                if (!address.trimmed().isEmpty())
                    target.to.append(address.trimmed());
            }
        } else if (key == QLatin1String("user")) {
            target.user = value;
        } else if (key == QLatin1String("password")) {
            target.password = value;
            passwordLine = line;
        } else if (key == QLatin1String("url")) {
            target.url = value;
        } else if (key == QLatin1String("format")) {
            hasFormat = true;
            formatLine = line;
            if (value == QLatin1String("json"))
                target.format = NotifyTarget::Format::Json;
            else if (value == QLatin1String("ntfy"))
                target.format = NotifyTarget::Format::Ntfy;
            else if (value == QLatin1String("slack"))
                target.format = NotifyTarget::Format::Slack;
            else
                return fail(line, QStringLiteral("unknown format '%1' (json, ntfy or slack)").arg(value));
        } else if (key == QLatin1String("min-kind")) {
            for (const QString &kind : value.split(u',', Qt::SkipEmptyParts)) {
                // Must match a name in alertKinds() exactly, case included.
                if (!alertKinds().contains(kind.trimmed()))
                    return fail(line, QStringLiteral("unknown alert kind '%1'").arg(kind.trimmed()));
                target.kinds.append(kind.trimmed());
            }
        } else if (key == QLatin1String("quiet")) {
            // Exactly two times are needed: "22:00-07:00" gives 1320 and 420, while a third part
            // or a missing dash fails. The end may be earlier than the start, which
            // QuietHours::holds reads as passing midnight.
            const QStringList ends = value.split(u'-');
            const std::optional<int> start = ends.size() == 2 ? minuteOfDay(ends.at(0)) : std::nullopt;
            const std::optional<int> end = ends.size() == 2 ? minuteOfDay(ends.at(1)) : std::nullopt;
            if (!start || !end)
                return fail(line, QStringLiteral("quiet is HH:MM-HH:MM, not '%1'").arg(value));
            target.quiet = QuietHours { *start, *end };
        } else {
            return fail(line, QStringLiteral("unknown key '%1'").arg(key));
        }
    }
    if (type == QLatin1String("email")) {
        target.type = NotifyTarget::Type::Email;
        if (target.url.size() || hasFormat)
            return fail(formatLine ? formatLine : typeLine, QStringLiteral("url and format are for webhooks"));
        const QUrl smtp(target.smtp);
        if (target.smtp.isEmpty())
            return fail(section.line, QStringLiteral("missing smtp"));
        // A value without a scheme, such as HOST:25, is refused too, since QUrl finds no host in
        // it.
        if (!smtp.isValid() || smtp.host().isEmpty()
            || (smtp.scheme() != QLatin1String("smtp") && smtp.scheme() != QLatin1String("smtps")))
            return fail(section.line,
                QStringLiteral("smtp is smtps://HOST:PORT or smtp://HOST:PORT, not '%1'").arg(target.smtp));
        if (target.from.isEmpty())
            return fail(section.line, QStringLiteral("missing from"));
        if (target.to.isEmpty())
            return fail(section.line, QStringLiteral("missing to"));
    } else if (type == QLatin1String("webhook")) {
        target.type = NotifyTarget::Type::Webhook;
        if (target.url.isEmpty())
            return fail(section.line, QStringLiteral("missing url"));
        // Strict mode refuses a malformed address, where QUrl's default mode would try to correct
        // it.
        const QUrl url(target.url, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty()
            || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
            return fail(section.line, QStringLiteral("url is not http(s): '%1'").arg(target.url));
        if (target.smtp.size() || target.from.size() || target.to.size())
            return fail(section.line, QStringLiteral("smtp, from and to are for e-mail"));
    } else if (type.isEmpty()) {
        return fail(section.line, QStringLiteral("missing type (email or webhook)"));
    } else {
        return fail(typeLine, QStringLiteral("unknown type '%1' (email or webhook)").arg(type));
    }
    // Line numbers begin at 1, so 0 means no password key was seen. This applies to both types and
    // comes last, so another fault in the section is reported first.
    if (passwordLine && othersCanRead)
        return fail(passwordLine, QStringLiteral("a password in a file others can read (chmod 600)"));
    return target;
}

} // namespace

// The start belongs to the quiet time and the end does not. 22:00-07:00 is 1320 to 420 and takes
// the second return: 1380 (23:00) and 419 (06:59) are quiet, 420 is not. Equal ends take the first
// return and hold no minute at all.
bool QuietHours::holds(int minute) const
{
    if (start <= end)
        return minute >= start && minute < end;
    return minute >= start || minute < end;
}

// The spellings that min-kind accepts. ntfyPriority compares against some of the same texts, so a
// renamed kind must change there too.
const QStringList &alertKinds()
{
    static const QStringList kinds { QStringLiteral("health"), QStringLiteral("critical issue"),
        QStringLiteral("reallocated"), QStringLiteral("pending"), QStringLiteral("uncorrectable"),
        QStringLiteral("media errors"), QStringLiteral("verdict"), QStringLiteral("temperature"),
        QStringLiteral("self-test") };
    return kinds;
}

NotifyConfig parseNotifyConfig(const QString &text, const QString &fileName, bool othersCanRead)
{
    // The name may contain spaces but loses those around it: "[target  office mail ]" gives
    // "office mail". A header without a name does not match.
    static const QRegularExpression header(QStringLiteral("^\\[\\s*target\\s+([^\\]]*\\S)\\s*\\]$"));
    NotifyConfig config;
    QList<Section> sections;
    auto problem = [&](int line, const QString &what) {
        config.problems.append(QStringLiteral("%1:%2: %3").arg(fileName).arg(line).arg(what));
    };
    QString body = text;
    // A byte order mark is not trimmed as white space and would hide the '[' or '#' that begins
    // the first line.
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    const QStringList lines = body.split(u'\n');
    bool inOtherSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Counted over every line, blank ones and comments included, so that it agrees with what
        // an editor shows.
        const int number = static_cast<int>(i) + 1;
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const QRegularExpressionMatch match = header.match(line);
            // Stays set until the next valid header, so an unknown section gives one problem and
            // not another for each of its lines.
            inOtherSection = !match.hasMatch();
            if (inOtherSection) {
                problem(number, QStringLiteral("unknown section %1 (sections are [target NAME])").arg(line));
                continue;
            }
            sections.append(Section { match.captured(1), number, {}, {}, {} });
            continue;
        }
        if (inOtherSection)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        // Before the first section each stray line is a problem of its own. Inside one, only the
        // first fault is kept, and it is reported when the section is skipped.
        if (sections.isEmpty() || equals < 0) {
            if (sections.isEmpty())
                problem(number, QStringLiteral("a line outside any [target NAME]"));
            else if (sections.last().fault.isEmpty())
                sections.last().fault = QStringLiteral("%1: not a 'key = value' line").arg(number);
            continue;
        }
        // Split at the first '=', so a value may contain more of them: "password = a=b" gives
        // "a=b". A '#' within a value is kept as well, since comments count only at the start of a
        // line.
        sections.last().keys.append({ line.left(equals).trimmed(), line.mid(equals + 1).trimmed() });
        sections.last().lines.append(number);
    }
    // Holds the names of accepted targets only, so a section that was skipped does not block a
    // later one of the same name.
    QStringList names;
    for (const Section &section : sections) {
        QString fault = section.fault;
        if (fault.isEmpty() && names.contains(section.name))
            fault = QStringLiteral("%1: a second target named '%2'").arg(section.line).arg(section.name);
        std::optional<NotifyTarget> target;
        if (fault.isEmpty())
            target = checkedTarget(section, othersCanRead, fault);
        if (!target) {
            // fault begins with its line number, which completes the position: FILE:12: missing
            // url; target 'x' skipped.
            config.problems.append(QStringLiteral("%1:%2; target '%3' skipped").arg(fileName, fault, section.name));
            continue;
        }
        names.append(section.name);
        config.targets.append(*target);
    }
    return config;
}

QString notifyConfigPath(const QProcessEnvironment &environment)
{
    const QString named = environment.value(QStringLiteral("ZOVREK_NOTIFY_CONFIG"));
    // A path named in the environment wins even when no such file exists; there is no fallback to
    // the other places then.
    if (!named.isEmpty())
        return named;
    QString base = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (base.isEmpty() && !environment.value(QStringLiteral("HOME")).isEmpty())
        base = environment.value(QStringLiteral("HOME")) + QStringLiteral("/.config");
    const QString own = base + QStringLiteral("/zovrek/notify.conf");
    // With neither variable set, base is empty and own would be a path at the root of the file
    // system, so it is passed over.
    if (!base.isEmpty() && QFileInfo::exists(own))
        return own;
    return QStringLiteral("/etc/zovrek/notify.conf");
}

NotifyConfig readNotifyConfig(const QString &path)
{
    QFile file(path);
    // A missing file is no problem and simply means no targets, while one that exists but cannot
    // be opened is reported.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return { {}, { QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString()) } };
    const QFileDevice::Permissions permissions = file.permissions();
    // Read permission for either the group or others is enough: mode 640 counts, 600 does not.
    const bool othersCanRead = permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Carriage returns are removed first, so files with CRLF line ends read the same.
    return parseNotifyConfig(QString::fromUtf8(file.readAll()).remove(u'\r'), path, othersCanRead);
}

} // namespace notify
