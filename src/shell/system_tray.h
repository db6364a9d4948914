#pragma once

#include "window_control.h"

#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

class QMenu;

namespace shell {

// The tray icon ("images/app_icon.ico", title "system tray", no tooltip) and its menu
// "Show", "Hide", "Exit". Without a tray host the icon stays unseen and the window is shown
// by its own start-up handling, never through here.
class SystemTray : public QObject {
    Q_OBJECT
public:
    explicit SystemTray(WindowControl &window, QObject *parent = nullptr);
    ~SystemTray() override;

    // Makes the icon and its menu; they exist once this returns.
    void initSystemTray();
    // The tray's frames of "images/app_icon.ico".
    static QIcon trayIcon();

    // The event names the handler knows: "click" for a left click, "right-click" for the
    // context request, and the names of the events it ignores.
    static QString eventName(QSystemTrayIcon::ActivationReason reason);
    // Writes "eventName: NAME" to the debug output, then shows the window on "click" and
    // opens the menu on "right-click".
    void handleEvent(const QString &name);

    QSystemTrayIcon *icon() const { return m_icon; }
    QMenu *menu() const { return m_menu; }

private:
    WindowControl &m_window;
    QSystemTrayIcon *m_icon = nullptr;
    QMenu *m_menu = nullptr;
};

} // namespace shell
