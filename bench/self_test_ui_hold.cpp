// How long the UI thread is held while the window watches a drive test itself: the history
// dialog's "Self-test" section starts a short test on the fake smartctl's drive
// (tests/fixtures/native/fake-smartctl-selftest.sh), which counts down over STEPS polls and
// then logs the result; the window polls it every INTERVAL ms (once a minute in use). A
// zero-interval timer on the UI thread fires at every turn of the event loop, so the longest
// gap between two of its ticks is the longest time the thread was held. On a busy machine that
// wall-clock gap includes time the thread waited for a CPU, so the thread's own CPU time
// between two ticks is given beside it: the work the UI thread did in one turn.
//   QT_QPA_PLATFORM=offscreen build/bin/self_test_ui_hold [steps] [interval-ms]
#include "app/gui_shell.h"
#include "app/signed_in_app.h"
#include "screens/drive_card.h"
#include "screens/drive_history_dialog.h"
#include "screens/home_page.h"
#include "screens/self_test_monitor.h"
#include "screens/self_test_section.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QByteArray steps = argc > 1 ? QByteArray(argv[1]) : QByteArray("20");
    const int intervalMs = argc > 2 ? std::max(1, atoi(argv[2])) : 50;

    QTemporaryDir work;
    QTemporaryDir state;
    QDir(work.path()).mkpath(QStringLiteral("Zovrek"));
    qunsetenv("ZOVREK_SMART_CAPTURE");
    qputenv("PROGRAMDATA", work.path().toUtf8());
    qputenv("ZOVREK_API_URL", "http://127.0.0.1:9");
    qputenv("ZOVREK_SMARTCTL", ZOVREK_FIXTURES "/native/fake-smartctl-selftest.sh");
    qputenv("ZOVREK_LSBLK", ZOVREK_FIXTURES "/native/fake-lsblk.sh");
    qputenv("FAKE_LSBLK_JSON", ZOVREK_FIXTURES "/native/handmade-lsblk-no-disks.json");
    qputenv("FAKE_SELFTEST_DIR", state.path().toUtf8());
    qputenv("FAKE_SELFTEST_STEPS", steps);
    screens::SelfTestMonitor::instance().setInterval(std::chrono::milliseconds(intervalMs));

    GuiShell shell;
    shell.setUpWindow();
    MyApp::instance().setShell(&shell);

    QElapsedTimer clock;
    qint64 lastTick = -1;
    qint64 longestHold = 0;
    qint64 lastCpu = -1;
    qint64 longestCpu = 0;
    auto threadCpuNs = [] {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    };
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        if (lastTick >= 0) {
            longestHold = std::max(longestHold, now - lastTick);
            longestCpu = std::max(longestCpu, cpu - lastCpu);
        }
        lastTick = now;
        lastCpu = cpu;
    });

    auto measure = [&]() -> QCoro::Task<int> {
        shell.showSignedIn();
        auto *page = qobject_cast<screens::MyHomePage *>(shell.window().pages().top());
        if (page && page->readingDrives())
            co_await qCoro(page, &screens::MyHomePage::drivesRead, std::chrono::seconds(60));
        auto *card = page ? page->findChild<screens::DriveCard *>() : nullptr;
        screens::DriveHistoryDialog *dialog = card ? card->openHistory() : nullptr;
        auto *section = dialog ? dialog->findChild<screens::SelfTestSection *>() : nullptr;
        if (!section) {
            std::printf("no self-test section\n");
            co_return 1;
        }
        while (!section->startButton(SelfTestKind::Short)->isVisible())
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        // The same window left alone as long: what the machine itself holds the thread for.
        clock.start();
        probe.start();
        co_await QCoro::sleepFor(std::chrono::milliseconds(intervalMs * (atoi(steps.constData()) + 2)));
        probe.stop();
        const qint64 idleHold = longestHold;
        const qint64 idleCpu = longestCpu;
        lastTick = -1;
        longestHold = 0;
        longestCpu = 0;
        clock.start();
        probe.start();
        QElapsedTimer test;
        test.start();
        section->startButton(SelfTestKind::Short)->click();
        int updates = 0;
        QObject::connect(section, &screens::SelfTestSection::updated, section, [&updates] { ++updates; });
        while (!section->lastResult()->text().contains(QStringLiteral("passed")))
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        probe.stop();
        std::printf("self-test watched to its end: %s polls of %d ms, %.0f ms in all, %d updates of the section\n",
            steps.constData(), intervalMs, double(test.nsecsElapsed()) / 1e6, updates);
        std::printf("longest hold of the UI thread while the test was polled: %.2f ms wall, %.2f ms of its own CPU "
                    "(left alone as long: %.2f ms wall, %.2f ms CPU)\n",
            double(longestHold) / 1e6, double(longestCpu) / 1e6, double(idleHold) / 1e6, double(idleCpu) / 1e6);
        dialog->close();
        co_return 0;
    };
    const int code = QCoro::waitFor(measure());
    MyApp::instance().resetForTesting();
    return code;
}
