#pragma once

#include "page_stack.h"
#include "window_control.h"

#include <QColor>
#include <QRect>
#include <QWidget>

class QShortcut;

namespace shell {

// The backdrop tint of every page: alpha 204, red, green and blue 34 each.
inline constexpr QRgb kBackdropTint = 0xCC222222;
// The tint as a desktop that blends no windows shows it: its premultiplied colour, opaque.
inline constexpr QRgb kBackdropTintUnblended = 0xFF1B1B1B;
static_assert(qRed(kBackdropTintUnblended) == qRed(kBackdropTint) * qAlpha(kBackdropTint) / 255);

// Where a window of `size` sits: flush with the bottom-right corner of `workArea`.
QRect cornerGeometry(const QRect &workArea, QSize size);

// The program's one window: frameless, without title-bar controls or taskbar button (a tool
// window), painted with the translucent dark tint (opaque where the desktop blends no
// windows, desktop_compositing.h), holding the page stack. Where no tray
// icon can lead back to it, it is a plain window instead, so it can be minimised to the taskbar.
class MainWindow : public QWidget, public WindowControl {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    PageStack &pages() { return *m_pages; }

    // Sizes the window to 376 x 400, places it in the bottom-right corner of the work area
    // of the screen that holds it, shows it and gives it the keyboard focus.
    void showAtCorner();
    // Whether a tray icon can show the window again; decided before the window is first shown.
    void setTrayAvailable(bool available);
    bool trayAvailable() const { return m_trayAvailable; }

    void showWindow() override;
    void hideWindow() override;
    void restoreWindow() override;
    void setDefaultSize() override;
    void maximizeWindow() override;
    void closeWindow() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Translucent while the desktop blends windows; checked whenever the window comes back
    // from hiding or from the taskbar.
    void followDesktopBlending();
    PageStack *m_pages;
    QShortcut *m_quitShortcut = nullptr;
    bool m_trayAvailable = true;
    bool m_translucent = true;
};

} // namespace shell
