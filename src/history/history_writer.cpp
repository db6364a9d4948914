#include "history_writer.h"

#include "alert_rules.h"
#include "history_pass.h"
#include "platform/child_groups.h"
#include "platform/heap.h"
#include "platform/platform.h"
#include "reading_json.h"
#include "records/logger.h"

#include <QDateTime>
#include <QProcess>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <utility>

namespace history {
namespace {

void logLine(const QString &text)
{
    records::Logger::log(QStringLiteral("History.db: ") + text);
}

QString encodedField(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString decodedField(const QString &field)
{
    return QUrl::fromPercentEncoding(field.toLatin1());
}

} // namespace

QString unshownAlertLine(const UnshownAlert &alert)
{
    QString text = alert.text;
    text.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
    return QStringList { QString::number(alert.id), encodedField(alert.kind), encodedField(alert.driveKey),
        encodedField(alert.driveName), text }
        .join(u'\t');
}

UnshownAlert unshownAlertOfLine(const QString &line)
{
    const QStringList parts = line.split(u'\t');
    bool numbered = false;
    const qint64 id = parts.size() == 5 ? parts.at(0).toLongLong(&numbered) : 0;
    if (!numbered || id <= 0)
        return { 0, QString(), QString(), QString(), line };
    return { id, decodedField(parts.at(1)), decodedField(parts.at(2)), decodedField(parts.at(3)), parts.at(4) };
}

QList<UnshownAlert> alertNotifications(const QList<UnshownAlert> &worstFirst)
{
    const QStringList texts = notificationTexts(alertTexts(worstFirst));
    if (texts.size() == worstFirst.size())
        return worstFirst;
    UnshownAlert summary = worstFirst.first();
    summary.id = 0;
    summary.text = texts.first();
    return { summary };
}

QStringList alertTexts(const QList<UnshownAlert> &alerts)
{
    QStringList texts;
    for (const UnshownAlert &alert : alerts)
        texts.append(alert.text);
    return texts;
}

HistoryWriter::HistoryWriter(QString path, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
{
    m_pool.setMaxThreadCount(1);
    m_childTimer.setSingleShot(true);
    QObject::connect(&m_childTimer, &QTimer::timeout, this, [this] {
        if (m_child)
            stopChild(m_child, timeoutText());
    });
}

HistoryWriter::~HistoryWriter()
{
    // The owner is going: alerts are no longer handed to it.
    m_ending = true;
    if (!drain(QDeadlineTimer(kEndWait)) && m_child) {
        m_queue.clear();
        stopChild(
            m_child, QStringLiteral("the program ended before the pass was written; its writing process was stopped"));
    }
    m_pool.waitForDone();
}

QString HistoryWriter::defaultProgram()
{
    const bool windows = platform::current() == platform::Os::Windows;
    return platform::programFolder() + (windows ? QStringLiteral("/zovrek.exe") : QStringLiteral("/zovrek"));
}

void HistoryWriter::take(const QList<DriveData> &drives)
{
    // Evaluated here, where the drives were read: microseconds, and the records stay on this thread.
    enqueue(readingsOfPass(drives, QDateTime::currentMSecsSinceEpoch()));
}

void HistoryWriter::start()
{
    if (m_started)
        return;
    m_started = true;
    // Without a pass waiting, the alerts a collect raised since the last run are still shown.
    if (m_queue.isEmpty())
        enqueue({});
    runNext();
}

void HistoryWriter::enqueue(const QList<Reading> &readings)
{
    m_queue = m_kept + m_queue;
    m_kept.clear();
    m_queue.append(readingsToJson(readings));
    runNext();
}

void HistoryWriter::runNext()
{
    if (!m_started || m_child || m_queue.isEmpty())
        return;
    const QByteArray pass = m_queue.takeFirst();
    QString program = m_program;
    if (program.isEmpty()) {
        try {
            program = defaultProgram();
        } catch (const std::exception &error) {
            logLine(QStringLiteral("the pass could not be written: ") + QString::fromUtf8(error.what()));
            runNext();
            return;
        }
    }
    auto *child = new QProcess(this);
    m_child = child;
    m_childPass = pass;
    QObject::connect(child, &QProcess::finished, this, [this, child](int exitCode, QProcess::ExitStatus status) {
        QString failure;
        if (status != QProcess::NormalExit)
            failure = QStringLiteral("the writing process ended abnormally");
        else if (exitCode != 0)
            failure = QStringLiteral("the writing process ended with code %1").arg(exitCode);
        if (child == m_child && status == QProcess::NormalExit && exitCode == kRecordLaterExitCode
            && !m_childPass.isEmpty()) {
            m_kept.append(m_childPass);
            while (m_kept.size() > kKeptPasses)
                m_kept.removeFirst();
        }
        childFinished(child, failure);
    });
    QObject::connect(child, &QProcess::errorOccurred, this, [this, child](QProcess::ProcessError error) {
        // Only a process that never started ends without finished().
        if (error == QProcess::FailedToStart)
            childFinished(child, QStringLiteral("the writing process could not be started: ") + child->errorString());
    });
    child->setProgram(program);
    QStringList arguments { QString::fromLatin1(kRecordCommand), QStringLiteral("--database"), m_path,
        QString::fromLatin1(kLeaveUnshownOption) };
    m_shownMarking = std::exchange(m_shownToMark, {});
    if (!m_shownMarking.isEmpty()) {
        QStringList ids;
        for (const qint64 id : std::as_const(m_shownMarking))
            ids.append(QString::number(id));
        arguments << QString::fromLatin1(kShownOption) << ids.join(u',');
    }
    child->setArguments(arguments);
    m_childDeadline = QDeadlineTimer(m_childTimeout);
    m_childTimer.start(m_childTimeout);
    // In a group of its own, so it ends with the window on every exit path.
    platform::startInOwnGroup(*child);
    if (m_child == child) {
        child->write(pass);
        child->closeWriteChannel();
    }
}

void HistoryWriter::childFinished(QProcess *child, const QString &failure)
{
    if (child != m_child)
        return; // stopped before, and already told
    m_child = nullptr;
    m_childTimer.stop();
    child->deleteLater();

    // Marks not known to be written are sent again with the next process.
    if (!failure.isEmpty())
        m_shownToMark = m_shownMarking + m_shownToMark;
    m_shownMarking.clear();
    QList<UnshownAlert> unshown;
    for (const QByteArray &line : child->readAllStandardOutput().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty())
            unshown.append(unshownAlertOfLine(text));
    }
    std::stable_sort(unshown.begin(), unshown.end(),
        [](const UnshownAlert &a, const UnshownAlert &b) { return alertSeverity(a.kind) > alertSeverity(b.kind); });
    QList<qint64> ids;
    for (const UnshownAlert &alert : std::as_const(unshown)) {
        if (alert.id > 0)
            ids.append(alert.id);
    }
    // The process's own error-log lines, and why it failed, go into this run's error log.
    bool said = false;
    for (const QByteArray &line : child->readAllStandardError().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.isEmpty())
            continue;
        if (text.startsWith(QLatin1String(kRecordFailurePrefix)))
            logLine(text.mid(static_cast<qsizetype>(std::strlen(kRecordFailurePrefix))));
        else
            records::Logger::log(text);
        said = true;
    }
    if (!failure.isEmpty() && !said)
        logLine(failure);
    if (said && failure.isEmpty()) {
        // A line of a process that worked (History.db moved aside) is kept at once, as the
        // store keeps it in the process that writes.
        try {
            records::saveLogToFile();
        } catch (const std::exception &) {
            // The line stays in the run's log and goes out with its next write.
        }
    }
    if (!unshown.isEmpty() && !m_ending && m_notify && (!m_canNotify || m_canNotify())) {
        m_notify(unshown);
        // Marked by a process of their own when no pass follows, so a quick end of the
        // program does not show them again at the next start.
        m_shownToMark += ids;
        if (!ids.isEmpty() && m_queue.isEmpty())
            m_queue.append(readingsToJson({}));
    }
    runNext();
    // The last of a pass's work in this process: what the pass freed goes back to the system.
    if (!m_child)
        platform::returnFreeHeapToSystem();
}

QString HistoryWriter::timeoutText() const
{
    return QStringLiteral("the pass was not written within %1 s; its writing process was stopped")
        .arg(static_cast<double>(m_childTimeout.count()) / 1000.0);
}

void HistoryWriter::stopChild(QProcess *child, const QString &why)
{
    if (child != m_child)
        return;
    m_child = nullptr;
    m_childTimer.stop();
    logLine(why);
    child->kill();
    child->waitForFinished(1000);
    child->deleteLater();
    runNext();
}

bool HistoryWriter::drain(QDeadlineTimer deadline)
{
    while (m_child) {
        QProcess *child = m_child;
        const QDeadlineTimer wait = std::min(deadline, m_childDeadline);
        if (child->waitForFinished(static_cast<int>(std::max<qint64>(0, wait.remainingTime()))))
            continue;
        if (m_child != child)
            continue; // failed to start; the next one runs
        if (!m_childDeadline.hasExpired())
            return false;
        stopChild(child, timeoutText());
    }
    return true;
}

void HistoryWriter::withStore(std::function<void(HistoryStore &)> job, std::function<void()> done)
{
    const QString path = m_path;
    m_pool.start([this, path, job = std::move(job), done = std::move(done)] {
        try {
            HistoryStore store(path);
            job(store);
        } catch (const std::exception &error) {
            logLine(QString::fromUtf8(error.what()));
        }
        if (done)
            QMetaObject::invokeMethod(this, done, Qt::QueuedConnection);
    });
}

void HistoryWriter::waitForDone()
{
    drain(QDeadlineTimer(QDeadlineTimer::Forever));
    m_pool.waitForDone();
}

} // namespace history
