#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

namespace notify {

// Hours in which a target is left alone; deliveries then wait in the queue. Minutes after
// midnight, local time; a span over midnight has end < start.
struct QuietHours {
    int start = 0;
    int end = 0;
    bool holds(int minuteOfDay) const;
};

// One `[target NAME]` section of notify.conf.
struct NotifyTarget {
    enum class Type { Email, Webhook };
    enum class Format { Json, Ntfy, Slack };

    QString name;
    Type type = Type::Email;
    // e-mail
    QString smtp; // smtps://host:465 or smtp://host:587
    bool tls = true; // STARTTLS required on smtp://; `tls = off` allows plain text
    QString from;
    QStringList to;
    QString user;
    QString password;
    // webhook
    QString url;
    Format format = Format::Json;
    // both: the alert kinds this target gets (all when empty), and its quiet hours
    QStringList kinds;
    std::optional<QuietHours> quiet;

    bool wants(const QString &alertKind) const { return kinds.isEmpty() || kinds.contains(alertKind); }
};

struct NotifyConfig {
    QList<NotifyTarget> targets;
    // One line each: "FILE:LINE: what is wrong; target NAME skipped".
    QStringList problems;
};

// Reads notify.conf's text. Our own reader, as for Zovrek.ini: problems must name their line,
// and a repeated `to` adds a recipient instead of replacing one.
// - "[target NAME]" opens a target; "key = value" splits at the first "=", both trimmed;
// - blank lines and lines starting with "#" or ";" are comments;
// - a target with a fault is skipped whole, the others are kept.
// `othersCanRead`: the file's mode lets its group or others read it; a target with a
// password is then skipped.
NotifyConfig parseNotifyConfig(const QString &text, const QString &fileName, bool othersCanRead);

// ZOVREK_NOTIFY_CONFIG when set; else the user's own $XDG_CONFIG_HOME/zovrek/notify.conf
// (~/.config when unset) when it exists; else /etc/zovrek/notify.conf.
QString notifyConfigPath(const QProcessEnvironment &environment);

// The file at `path` read and parsed; a missing file is no targets and no problem, an
// unreadable one a problem.
NotifyConfig readNotifyConfig(const QString &path);

// The alert kinds a `min-kind` may name, as the history raises them.
const QStringList &alertKinds();

} // namespace notify
