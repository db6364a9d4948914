#pragma once

// Whether a pass may spin up a disk in standby: a start or a refresh the user asks for may;
// the data-log tick and `collect` leave it asleep, and it keeps its last reading.
enum class DriveWake { MayWake, LeaveAsleep };
