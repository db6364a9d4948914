#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>

namespace platform {

// Modes of the files the program writes: what holds personal data is its owner's alone; the
// metrics textfile is read by node_exporter under another account.
inline constexpr mode_t kPrivateFileMode = 0600;
inline constexpr mode_t kSharedFileMode = 0644;
// A file a user asked for (a report): what the user's umask allows.
inline constexpr mode_t kUserFileMode = 0666;

// Folders: a user's own data is theirs alone; the machine-wide folder is read by every account.
inline constexpr mode_t kPrivateFolderMode = 0700;
inline constexpr mode_t kSharedFolderMode = 0755;

// Replaces `path` with `bytes` so that a failure of any kind (a full disk, a read-only folder,
// a crash) leaves the old file as it was: a new file is written beside it, flushed and synced,
// and only then renamed over it. No symbolic link at the final name is followed: the rename
// replaces the link itself. The new file gets `mode` whatever the umask is, except
// kUserFileMode, which the umask narrows. A name that exists and is no regular file or link (a
// device, a pipe) is written in place, every write and its close checked.
// Returns one line naming the file and the cause when the file could not be written.
std::optional<QString> replaceFile(const QString &path, const QByteArray &bytes, mode_t mode);

// Makes `path` and any missing parents; the folders made get `mode` whatever the umask is.
// A folder that exists keeps its mode. False when it cannot be made.
bool makeFolders(const QString &path, mode_t mode);

} // namespace platform
