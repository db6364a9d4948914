/*
 * Runs the sending program as a child process, one at a time, and copies what it writes to
 * standard error into the log. `m_child` is both the handle and the busy mark: run() sets it,
 * childEnded() clears it. A request made meanwhile sets `m_again`, which childEnded() turns into
 * another run() before it emits finished().
 */
#include "queued_send_process.h"

#include "notify_config.h"
#include "platform/child_groups.h"
#include "records/logger.h"

#include <QFileInfo>
#include <QProcess>

namespace notify {

QueuedSendProcess::QueuedSendProcess(QString program, QObject *parent)
    : QObject(parent)
    , m_program(std::move(program))
{
}

QueuedSendProcess::~QueuedSendProcess()
{
    // A send cut short stays queued and goes at the next run.
    if (m_child) {
        // Disconnected first, or the end of the killed child would call childEnded() on an object
        // being destroyed.
        m_child->disconnect(this);
        m_child->kill();
        m_child->waitForFinished(1000);
    }
}

void QueuedSendProcess::run()
{
    if (m_child) {
        // Several requests during one run make a single further run, which is enough as a run
        // sends what waits.
        m_again = true;
        return;
    }
    // Returns before `m_toQueue` is touched, so the ids stay for a later run that does start.
    if (!QFileInfo(notifyConfigPath(QProcessEnvironment::systemEnvironment())).isReadable())
        return;
    m_again = false;
    m_child = new QProcess(this);
    m_child->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(m_child, &QProcess::finished, this, [this] { childEnded(); });
    QObject::connect(m_child, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // QProcess emits finished() only for a process that had started, so a failed start must
        // end here. After a crash finished() follows as well, and that connection handles it.
        if (error == QProcess::FailedToStart)
            childEnded();
    });
    m_child->setProgram(m_program);
    QStringList arguments { QStringLiteral("notify"), QStringLiteral("--send"), QStringLiteral("--relay-log") };
    if (!m_toQueue.isEmpty()) {
        QStringList ids;
        for (const qint64 id : std::as_const(m_toQueue))
            ids.append(QString::number(id));
        // Ids 7 and 9 become `--queue 7,9`. The list is emptied at once, so ids that arrive while
        // this child runs are left for the next one.
        arguments << QLatin1String(kQueueOption) << ids.join(u',');
        m_toQueue.clear();
    }
    m_child->setArguments(arguments);
    platform::startInOwnGroup(*m_child);
}

void QueuedSendProcess::childEnded()
{
    QProcess *child = m_child;
    // Cleared before the rest, so that run() below finds no child and a second end signal returns
    // early.
    m_child = nullptr;
    if (!child)
        return;
    // This can run inside a signal of the child itself, which must therefore outlive the call.
    child->deleteLater();
    bool said = false;
    for (const QByteArray &line : child->readAllStandardError().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty()) {
            records::Logger::log(text);
            said = true;
        }
    }
    if (child->error() == QProcess::FailedToStart) {
        records::Logger::log(
            QStringLiteral("Notifications: the sending process could not be started: ") + child->errorString());
        said = true;
    }
    if (said) {
        try {
            records::saveLogToFile();
        } catch (const std::exception &) {
            // The line stays in the run's log and goes out with its next write.
        }
    }
    // Started before the signal, so a listener that asks running() sees the follow-up child.
    if (m_again)
        run();
    Q_EMIT finished();
}

} // namespace notify
