#include "file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef Q_OS_WIN

std::optional<QString> replaceFile(const QString &path, const QByteArray &bytes, mode_t)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return std::nullopt;
}

bool makeFolders(const QString &path, mode_t)
{
    return QDir().mkpath(path);
}

#else

namespace {

QString failure(const QString &path, const char *what, int error)
{
    return QStringLiteral("cannot write %1: %2%3")
        .arg(path, QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(error)));
}

// Closes on every way out; a close that fails is a failed write (NFS reports late errors there).
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd);
    }

private:
    int m_fd;
};

// Every byte written, retried after a signal and after a short write; the errno of the failure.
int writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return ENOSPC;
        data += written;
        left -= written;
    }
    return 0;
}

// A device or a pipe named by the user (a report sent to /dev/null or a pipe): nothing to
// replace, so it is written in place, and every error of it counts.
std::optional<QString> writeInPlace(int folder, const QByteArray &name, const QString &path, const QByteArray &bytes)
{
    Descriptor file(::openat(folder, name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return failure(path, "", errno);
    if (const int error = writeAll(file.get(), bytes))
        return failure(path, "", error);
    if (file.release() != 0)
        return failure(path, "", errno);
    return std::nullopt;
}

} // namespace

std::optional<QString> replaceFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    const QFileInfo info(path);
    const QByteArray folderPath = QFile::encodeName(info.absolutePath());
    const QByteArray name = QFile::encodeName(info.fileName());
    // The folder is opened once: the new file and the rename both happen in this very folder,
    // whatever is renamed around it meanwhile.
    Descriptor folder(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return failure(path, "its folder cannot be opened: ", errno);

    struct stat existing { };
    if (::fstatat(folder.get(), name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(existing.st_mode))
            return QStringLiteral("cannot write %1: it is a symbolic link, which is not followed").arg(path);
        if (S_ISDIR(existing.st_mode))
            return QStringLiteral("cannot write %1: it is a folder").arg(path);
        if (!S_ISREG(existing.st_mode))
            return writeInPlace(folder.get(), name, path, bytes);
    }

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        // Hidden and not ending in the final name's suffix, so no reader of *.prom or *.json
        // picks up a half-written file.
        temporary = '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::openat(folder.get(), temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
            mode == kUserFileMode ? mode : kPrivateFileMode);
        if (fd < 0 && errno != EEXIST)
            return failure(path, "", errno);
    }
    if (fd < 0)
        return failure(path, "", EEXIST);
    Descriptor file(fd);
    const auto discard = [&](const char *what, int error) {
        ::unlinkat(folder.get(), temporary.constData(), 0);
        return failure(path, what, error);
    };
    // Set after creation: the umask must neither widen the private modes nor narrow the textfile's.
    if (mode != kUserFileMode && ::fchmod(file.get(), mode) != 0)
        return discard("", errno);
    if (const int error = writeAll(file.get(), bytes))
        return discard("", error);
    // A file system that is full may accept the write into its cache and fail only here.
    if (::fsync(file.get()) != 0)
        return discard("", errno);
    if (file.release() != 0)
        return discard("", errno);
    if (::renameat(folder.get(), temporary.constData(), folder.get(), name.constData()) != 0)
        return discard("", errno);
    // The rename itself is made lasting; the data already is, so a failure here loses nothing.
    ::fsync(folder.get());
    return std::nullopt;
}

bool makeFolders(const QString &path, mode_t mode)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(absolute).isDir())
        return true;
    const QString parent = QFileInfo(absolute).absolutePath();
    if (parent != absolute && !makeFolders(parent, mode))
        return false;
    const QByteArray name = QFile::encodeName(absolute);
    if (::mkdir(name.constData(), 0700) != 0)
        return errno == EEXIST && QFileInfo(absolute).isDir();
    // Made 0700 first, so that no other account can open it before it has its mode.
    return ::chmod(name.constData(), mode) == 0;
}

#endif

} // namespace platform
