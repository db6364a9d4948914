#include "main_window.h"

#include "desktop_compositing.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace shell {

QRect cornerGeometry(const QRect &workArea, QSize size)
{
    return QRect(
        workArea.right() - size.width() + 1, workArea.bottom() - size.height() + 1, size.width(), size.height());
}

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_pages(new PageStack(this))
{
    // The desktop's compositor blends the tint over what lies beneath, as near as this
    // platform comes to the acrylic backdrop. Without one the tint would show opaque, as
    // the X server shows it; the window is then opaque and painted so, which looks the same
    // and spares the server its copy of a translucent window.
    m_translucent = desktopBlendsWindows();
    setAttribute(Qt::WA_TranslucentBackground, m_translucent);
    setWindowTitle(QStringLiteral("Zovrek"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    resize(kWindowSize);
    m_quitShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    m_quitShortcut->setEnabled(false);
    connect(m_quitShortcut, &QShortcut::activated, this, [this] { closeWindow(); });
}

void MainWindow::showAtCorner()
{
    setDefaultSize();
    showWindow();
}

void MainWindow::setTrayAvailable(bool available)
{
    m_trayAvailable = available;
    // Without a tray there is no "Exit" to end the program: Ctrl+Q does, as in other programs.
    m_quitShortcut->setEnabled(!available);
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | (available ? Qt::Tool : Qt::Window));
}

void MainWindow::followDesktopBlending()
{
    const bool blends = desktopBlendsWindows();
    if (blends == m_translucent)
        return;
    // A compositing manager that started (or ended) since the window was made: a window's
    // alpha channel is fixed when it is made, so the hidden window is made again.
    m_translucent = blends;
    setAttribute(Qt::WA_TranslucentBackground, blends);
    destroy();
}

void MainWindow::showWindow()
{
    // Back from hiding or from the taskbar: a compositing manager may have started or ended.
    if ((isHidden() || isMinimized()) && internalWinId())
        followDesktopBlending();
    // Back from the taskbar in the state it left (a maximised hardware page stays maximised).
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::hideWindow()
{
    // Without a tray a hidden window could not be reached again (nor the program ended).
    if (m_trayAvailable)
        hide();
    else
        showMinimized();
}

void MainWindow::restoreWindow()
{
    if (isMaximized())
        showNormal();
    setDefaultSize();
}

void MainWindow::setDefaultSize()
{
    QScreen *where = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = where ? where->availableGeometry() : QRect(QPoint(0, 0), kWindowSize);
    setGeometry(cornerGeometry(area, kWindowSize));
}

void MainWindow::maximizeWindow()
{
    // A frameless tool window is not maximised by every window manager (nor without one):
    // fill the work area as well, so the wide hardware page always has its room.
    QScreen *where = screen() ? screen() : QGuiApplication::primaryScreen();
    if (where)
        setGeometry(where->availableGeometry());
    showMaximized();
}

void MainWindow::closeWindow()
{
    close();
    // A tool window does not count as the last window of the application, so closing it
    // alone would leave the process running behind the tray icon.
    QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Without a tray the window manager's close (Alt+F4) is the user's way out.
    if (event->isAccepted() && !m_trayAvailable)
        QCoreApplication::quit();
}

void MainWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), QColor::fromRgba(m_translucent ? kBackdropTint : kBackdropTintUnblended));
}

} // namespace shell
