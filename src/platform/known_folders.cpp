/*
 * Resolves the temporary and documents folders, which tests can override, and climbs paths by text
 * alone without touching the disk. Results use forward slashes, except that an override is
 * returned as it was set.
 */
#include "known_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {
namespace {
QString g_temporary;
QString g_documents;
} // namespace

QString knownFolder(KnownFolder folder)
{
    QString &overridden = folder == KnownFolder::Temporary ? g_temporary : g_documents;
    // An empty override counts as none, so setting an empty path brings the system's folder back.
    if (!overridden.isEmpty())
        return overridden;
    if (folder == KnownFolder::Temporary)
        return QDir::fromNativeSeparators(QDir::tempPath());
    return QDir::fromNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

void setKnownFolderForTesting(KnownFolder folder, const QString &path)
{
    (folder == KnownFolder::Temporary ? g_temporary : g_documents) = path;
}

// Climbs `levels` folders but stops at a root: "C:\Users\a" with 3 levels goes to "C:/Users", then
// "C:/", and ends there. A relative name with no slash left stays as it is.
QString ancestorFolder(const QString &path, int levels)
{
    QString folder = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    for (int i = 0; i < levels; ++i) {
        const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            break;
        const QString parent = folder.left(slash);
        // "C:" and "" are the roots "C:/" and "/": a root's ancestor is the root itself.
        if (parent.isEmpty() || (parent.size() == 2 && parent.at(1) == QLatin1Char(':'))) {
            folder = parent + QLatin1Char('/');
            break;
        }
        folder = parent;
    }
    return folder;
}

} // namespace platform
