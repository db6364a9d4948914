#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// The maintenance script installtest.ps1 and the version the maker publishes beside it.

// The published version in the version file's text: the text after the first "Version"
// up to the next "<", trimmed. No value when the text holds no "Version".
std::optional<QString> publishedVersionFromText(const QString &text);

// `Api.getUpdateVersion`: the version the maker publishes, cut out of the version file on the
// download host; no value (and a line in the error log) when it cannot be had.
QCoro::Task<std::optional<QString>> getUpdateVersion();

// Where the downloaded script lies: installtest.ps1 in the data folder.
QString maintenanceScriptPath();

enum class VersionCheckOutcome {
    Continue, // equal versions, or the script was not run or failed: start-up goes on
    EndProgram, // the script ran and the maker publishes another version
};

// Runs the verified script with the program's own version, then compares `published`
// with it. A script whose signature does not verify is not run and one line goes to the
// error log.
QCoro::Task<VersionCheckOutcome> runVersionCheck(std::optional<QString> published);

// Verifies the script at `path` and runs it with the program's own version, waiting for
// it; its exit code and output are not used. False when it was not run.
QCoro::Task<bool> executePowerShellScript(QString path);

// Whether the script at `path` carries the expected publisher's valid signature; logs the
// reason when it does not.
bool maintenanceScriptVerifies(const QString &path);
