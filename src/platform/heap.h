#pragma once

namespace platform {

// The window lives for days: its threads share two malloc arenas instead of one each (the
// C library's default makes up to eight per core, each keeping its own free pages).
void limitHeapArenas();
// Gives the free pages of every arena back to the system, after a burst of work (the start,
// a drive pass) whose memory was freed.
void returnFreeHeapToSystem();

} // namespace platform
