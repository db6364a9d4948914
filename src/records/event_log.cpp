#include "event_log.h"

#include "data_folder.h"
#include "platform/platform.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace records {

QString eventLogPath()
{
    return platform::dataFolder() + QStringLiteral("/events.log");
}

void appendEvent(const QString &text)
{
    const QString path = eventLogPath();
    if (!makeDataFolder())
        return;
    QString line = QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + u' ' + text.simplified();
    const QByteArray bytes = line.toUtf8() + '\n';
    const QFileInfo info(path);
    if (!info.isSymLink() && info.size() + bytes.size() > kEventLogLimit) {
        // Two runs may rotate at once: the second rename finds nothing and the line goes on.
        QFile::remove(path + QStringLiteral(".1"));
        QFile::rename(path, path + QStringLiteral(".1"));
    }
#ifdef Q_OS_WIN
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(bytes);
#else
    // One write of one line with O_APPEND: lines of runs at once never interleave.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    ::close(fd);
#endif
}

} // namespace records
