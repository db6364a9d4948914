// From process start to the main drive page painted: the real start order with the real
// window, quitting at the first paint of the main page. Run it through bench/figures.sh,
// which prepares a registered data folder, the capture drives and unreachable hosts.
#include "app/gui_shell.h"
#include "app/program_start.h"
#include "platform/event_dispatcher.h"
#include "platform/heap.h"
#include "platform/single_instance.h"
#include "screens/home_page.h"
#include "shell/dark_theme.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEvent>
#include <chrono>
#include <cstdlib>

namespace {

// Wall-clock nanoseconds, for lining the program's steps up with the launcher's clock.
long long wallNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class QuitOnMainPagePaint : public QObject {
public:
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The page is painted first with "Reading the drives…"; the figure is the page with its cards.
        const auto *page = qobject_cast<screens::MyHomePage *>(watched);
        if (event->type() == QEvent::Paint && page && !page->readingDrives()) {
            if (qEnvironmentVariableIsSet("ZOVREK_BENCH_VERBOSE"))
                qInfo(
                    "main page painted %lld ms after the application object", static_cast<long long>(clock.elapsed()));
            // For bench/figures.sh: the moment of the paint, not of the process's end.
            qInfo("painted at %lld ns", wallNanoseconds());
            QCoreApplication::exit(0);
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    const long long atMain = wallNanoseconds();
    // As the program makes its application object.
    platform::limitHeapArenas();
    platform::qtEventDispatcherFromNowOn();
    QApplication app(argc, argv);
    platform::environmentAsItWas();
    if (qEnvironmentVariableIsSet("ZOVREK_BENCH_VERBOSE"))
        qInfo("wall clock at main %lld ns, application object made %lld ns", atMain, wallNanoseconds());
    QApplication::setQuitOnLastWindowClosed(false);
    shell::applyDarkTheme(app);
    QuitOnMainPagePaint quit;
    quit.clock.start();
    app.installEventFilter(&quit);
    // As the program does: one connect attempt to a running instance, then its own name.
    platform::SingleInstance instance;
    if (instance.askRunningInstanceToShow())
        return 1; // another instance runs: no figure
    GuiShell shell(&instance);
    if (qEnvironmentVariableIsSet("ZOVREK_BENCH_VERBOSE"))
        qInfo("shell made %lld ms after the application object", static_cast<long long>(quit.clock.elapsed()));
    auto start = [&shell]() -> QCoro::Task<void> {
        try {
            co_await runProgramStart(shell);
        } catch (const std::exception &) {
        }
    };
    QCoro::Task<void> startOrder = start();
    // A run that never shows the main page must not count as a fast one.
    const int code = app.exec();
    std::_Exit(code);
}
