#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace platform {

// Windows lets scripts of the current user run; Linux has nothing to set. Failures are
// the caller's to ignore.
QCoro::Task<bool> allowScriptExecution();

// Windows: `net session` succeeds only with administrator rights. Linux: effective user 0.
QCoro::Task<bool> isAdministrator();
// True when administrator rights are known without running anything (Linux: effective user
// 0); false when they are not, or asking would take a process (Windows).
bool administratorKnownNow();
// Linux tests decide the answer instead of the effective user (no value: ask the system).
void setAdministratorForTesting(std::optional<bool> administrator);

// Starts the program again with administrator rights. Windows starts the packaged app
// `appId` elevated; Linux runs this program through pkexec, passing on the display
// variables. True when the elevated instance was started (Windows) or ran and ended
// successfully (Linux, where pkexec waits for it); false when it failed or was dismissed.
// A Linux system without pkexec: the line on stderr then says so, with what to do.
QCoro::Task<bool> relaunchElevated(QString appId);
QString pkexecMissingText();

// Ends the process at once with `code`. Tests install a recorder in its place.
void endProcess(int code);
void setEndProcessForTesting(void (*recorder)(int code));

} // namespace platform
