#include "system_tray.h"

#include "ico_frames.h"
#include "png_frames_icon.h"

#include <QCursor>
#include <QDebug>
#include <QFile>
#include <QIcon>
#include <QMenu>

namespace shell {

SystemTray::SystemTray(WindowControl &window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
}

QIcon SystemTray::trayIcon()
{
    // The icon file also holds the large frames a file manager shows; a tray never draws them.
    constexpr int kLargestTrayFrame = 64;
    QFile file(QStringLiteral(":/images/app_icon.ico"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return pngFramesIcon(pngFramesOfIco(file.readAll(), kLargestTrayFrame));
}

SystemTray::~SystemTray()
{
    delete m_menu;
}

void SystemTray::initSystemTray()
{
    if (m_icon)
        return;
    m_icon = new QSystemTrayIcon(trayIcon(), this);
    // Qt's tray icon has no title of its own; the name is kept on the icon and its menu.
    m_icon->setObjectName(QStringLiteral("system tray"));
    m_menu = new QMenu;
    m_menu->setTitle(QStringLiteral("system tray"));
    connect(m_menu->addAction(QStringLiteral("Show")), &QAction::triggered, this, [this] { m_window.showWindow(); });
    connect(m_menu->addAction(QStringLiteral("Hide")), &QAction::triggered, this, [this] { m_window.hideWindow(); });
    connect(m_menu->addAction(QStringLiteral("Exit")), &QAction::triggered, this, [this] { m_window.closeWindow(); });
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) { handleEvent(eventName(reason)); });
    m_icon->show();
}

QString SystemTray::eventName(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return QStringLiteral("click");
    case QSystemTrayIcon::Context:
        return QStringLiteral("right-click");
    case QSystemTrayIcon::DoubleClick:
        return QStringLiteral("double-click");
    case QSystemTrayIcon::MiddleClick:
        return QStringLiteral("middle-click");
    case QSystemTrayIcon::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

void SystemTray::handleEvent(const QString &name)
{
    qDebug().noquote() << "eventName: " + name;
    if (name == QLatin1String("click")) {
        m_window.showWindow();
    } else if (name == QLatin1String("right-click") && m_menu && !m_menu->isVisible()) {
        // Some tray hosts open the menu themselves before they report the event.
        m_menu->popup(QCursor::pos());
    }
}

} // namespace shell
