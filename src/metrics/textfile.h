#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace metrics {

// The file node_exporter's textfile collector reads from its folder (it reads *.prom only).
inline constexpr char textfileName[] = "zovrek.prom";

// Why `folder` cannot take the textfile (missing, not a folder, not writable); nullopt when
// it can. Asked before a collection, so that a wrong path fails before any work is done.
std::optional<QString> textfileFolderProblem(const QString &folder);

// Writes `content` to FOLDER/zovrek.prom through a temporary file in FOLDER and a rename, so a
// reader sees the old file or the new one, never half of one. The file is readable by all:
// node_exporter runs as a user of its own. Returns the reason when it could not; an earlier
// file is then left as it was and no temporary file stays behind.
std::optional<QString> writeTextfile(const QString &folder, const QByteArray &content);

} // namespace metrics
