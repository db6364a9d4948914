#pragma once

namespace shell {

// Reads the desktop's list of fonts on a pool thread. The first text a window lays out
// reads it otherwise, on the UI thread (9 ms here, more with many fonts installed); the
// window program asks for it as it starts, so the list is read while its start order waits.
// Qt's font database is safe to use from any thread; a text laid out before the list is
// read waits for it.
void readFontDatabaseInBackground();

} // namespace shell
