#pragma once

#include <QIODevice>

class QProcess;

// The process groups of the programs the drive libraries run (smartctl, lsblk) and of the
// window's own children (the history writer, the maintenance script). A Ctrl-C, a SIGTERM, a
// hang-up or the program's exit ends them together with this program, wherever the program
// is waiting: a hung smartctl or script is never left behind. The libraries find the C entry
// points by name in the program (they run without them in their own tests).
//
// A start is announced before the child exists and completed with its group (0 when nothing
// started), from a thread that holds the ending signals back in between: an ending signal
// handled on another thread meanwhile waits for the group, so no child escapes through the
// moment between its fork and its entry in the table.
extern "C" {
void zovrekChildGroupStarting();
void zovrekChildGroupStarted(int group);
void zovrekChildGroupEnded(int group);
}

namespace platform {

// Installs the handlers of SIGINT, SIGTERM, SIGHUP and SIGQUIT: each ends the groups still
// running, then ends the program as the signal's default would. Signals already handled or
// ignored when this is called are left alone. The groups still running at the program's
// exit (a return from main, std::exit) are ended too.
void endChildGroupsWithProgram();

// Starts `process` (program and arguments set) in a process group of its own, kept among the
// groups above while it runs. The group is let go when its first process ends, so what that
// process left running on purpose (an installer the maintenance script started) stays.
void startInOwnGroup(QProcess &process, QIODevice::OpenMode mode = QIODevice::ReadWrite);

} // namespace platform
