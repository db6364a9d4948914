// The yardstick: a bare Qt 6 tool window of the same size, frameless as ours, with a tray icon
// and one label (so a font is loaded and text shaped, as any window with words does). Quits at
// its first paint, or with --stay keeps running (for resident memory once settled).
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>

namespace {

class QuitOnPaint : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            // For bench/figures.sh: the moment of the paint, not of the process's end.
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            qInfo("painted at %lld ns", static_cast<long long>(std::chrono::nanoseconds(now).count()));
            QCoreApplication::exit(0);
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window.resize(376, 400);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Drive health")));
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkCyan);
    QSystemTrayIcon tray { QIcon(pixmap) };
    tray.show();
    QuitOnPaint quit;
    if (!app.arguments().contains(QStringLiteral("--stay")))
        window.installEventFilter(&quit);
    window.show();
    return app.exec();
}
