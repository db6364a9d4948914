#pragma once

#include <QSize>

namespace shell {

// The window size at start and after "Contact Options", in logical pixels.
inline constexpr QSize kWindowSize { 376, 400 };

// What the navigation bar and the tray do to the program's window. The window implements it;
// tests put a recording fake in its place.
class WindowControl {
public:
    virtual ~WindowControl() = default;
    virtual void showWindow() = 0;
    virtual void hideWindow() = 0;
    // Back from maximised to 376 x 400 in the bottom-right corner of the work area.
    virtual void restoreWindow() = 0;
    // 376 x 400, placed again in the bottom-right corner of the work area.
    virtual void setDefaultSize() = 0;
    virtual void maximizeWindow() = 0;
    // Ends the program.
    virtual void closeWindow() = 0;
};

} // namespace shell
