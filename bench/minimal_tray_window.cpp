// The yardstick: a minimal Qt 6 window of the same size with a tray icon. Quits at its
// first paint, or with --stay keeps running (for resident memory once settled).
#include <QApplication>
#include <QEvent>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {

class QuitOnPaint : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            QCoreApplication::exit(0);
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(376, 400);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkCyan);
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.show();
    QuitOnPaint quit;
    if (!app.arguments().contains(QStringLiteral("--stay")))
        window.installEventFilter(&quit);
    window.show();
    return app.exec();
}
