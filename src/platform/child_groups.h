#pragma once

// The process groups of the programs the drive libraries run (smartctl, lsblk). A Ctrl-C, a
// SIGTERM or a hang-up ends them together with this program, wherever the program is waiting:
// a hung smartctl is never left behind. The libraries find the two C entry points by name in
// the program (they run without them in their own tests).
extern "C" {
void zovrekChildGroupStarted(int group);
void zovrekChildGroupEnded(int group);
}

namespace platform {

// Installs the handlers of SIGINT, SIGTERM, SIGHUP and SIGQUIT: each ends the groups still
// running, then ends the program as the signal's default would. Signals already handled or
// ignored when this is called are left alone.
void endChildGroupsWithProgram();

} // namespace platform
