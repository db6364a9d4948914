#pragma once

#include <optional>

namespace shell {

// Whether the desktop blends a window's translucent pixels with what lies beneath it:
// on X11 only while a compositing manager runs (it owns the _NET_WM_CM_S<screen> selection);
// Wayland and Windows always compose. Without one, the X server keeps a translucent window
// in an offscreen copy of its own and copies it to the screen with its alpha dropped: the
// same picture as an opaque window, at a few milliseconds more for every window shown.
bool desktopBlendsWindows();

// Tests decide (no value: ask the desktop).
void setDesktopBlendsWindowsForTesting(std::optional<bool> blends);

} // namespace shell
