// How long the UI thread is held while the main page reads the nine fixture drives, and how
// many smartctl runs a registered start makes. The drives come from the fake smartctl and
// lsblk in tests/fixtures (each of the nine answers with its real output); a zero-interval
// timer on the UI thread fires at every turn of the event loop, so the longest gap between
// two of its ticks is the longest time the thread was held.
// The first drawing is the page a start comes up with (drawn at once); the others are
// refreshes of a window on the screen.
//   QT_QPA_PLATFORM=offscreen build/bin/refresh_ui_hold [refreshes]
#include "app/gui_shell.h"
#include "app/signed_in_app.h"
#include "app/startup.h"
#include "screens/home_page.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

const char *const fixtureDrives[] = { "hdd-seagate-st3000dm001-pending.json", "hdd-wdc-wd181kryz.json",
    "nvme-crucial-p2.json", "nvme-samsung-970evo-media-errors.json", "nvme-skhynix-pc300-exit4.json",
    "ssd-crucial-mx500.json", "ssd-intel-s4510.json", "ssd-kingston-sa400.json", "ssd-samsung-860evo.json" };

qint64 threadCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int linesIn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return int(file.readAll().count('\n'));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int refreshes = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    QTemporaryDir work;
    QFile plan(work.filePath(QStringLiteral("plan.txt")));
    if (!plan.open(QIODevice::WriteOnly))
        return 1;
    int index = 0;
    for (const char *drive : fixtureDrives)
        plan.write(QStringLiteral("/dev/sd%1 answer ../smartctl/%2 0\n").arg(QChar('a' + index++)).arg(drive).toUtf8());
    plan.close();
    const QString runs = work.filePath(QStringLiteral("runs.txt"));
    qunsetenv("ZOVREK_SMART_CAPTURE");
    qputenv("PROGRAMDATA", work.path().toUtf8());
    qputenv("ZOVREK_SMARTCTL", ZOVREK_FIXTURES "/native/fake-smartctl-plan.sh");
    qputenv("ZOVREK_LSBLK", ZOVREK_FIXTURES "/native/fake-lsblk.sh");
    qputenv("FAKE_LSBLK_JSON", ZOVREK_FIXTURES "/native/handmade-lsblk-no-disks.json");
    qputenv("FAKE_SMARTCTL_PLAN", plan.fileName().toUtf8());
    qputenv("FAKE_SMARTCTL_LOG", runs.toUtf8());

    GuiShell shell;
    shell.setUpWindow();
    MyApp::instance().setShell(&shell);

    QElapsedTimer clock;
    qint64 lastTick = -1;
    qint64 longestHold = 0;
    // The same on the thread's own processor time: a machine busy with other work takes the
    // processor from the thread for whole time slices, which the clock counts as held.
    qint64 lastCpu = -1;
    qint64 longestCpuHold = 0;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        if (lastTick >= 0) {
            longestHold = std::max(longestHold, now - lastTick);
            longestCpuHold = std::max(longestCpuHold, cpu - lastCpu);
        }
        lastTick = now;
        lastCpu = cpu;
    });

    auto measure = [&]() -> QCoro::Task<int> {
        qint64 worst = 0;
        qint64 worstCpu = 0;
        int pages = 0;
        for (int i = 0; i < refreshes; ++i) {
            clock.start();
            lastTick = -1;
            longestHold = 0;
            longestCpuHold = 0;
            probe.start();
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            // What the bar's refresh does, from a turn of the event loop as a click would.
            QElapsedTimer part;
            part.start();
            MyApp::instance().build();
            const qint64 buildNs = part.nsecsElapsed();
            QPointer<screens::MyHomePage> page = qobject_cast<screens::MyHomePage *>(shell.window().pages().top());
            if (page && page->readingDrives())
                co_await qCoro(page.data(), &screens::MyHomePage::drivesRead, std::chrono::seconds(60));
            // The cards still waiting in their slots are built a few a turn.
            while (page && !page->findChildren<QWidget *>(QStringLiteral("waitingCard")).isEmpty())
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_await QCoro::sleepFor(std::chrono::milliseconds(20)); // layout and paint of the cards
            probe.stop();
            pages += page && page->drives().size() == 9;
            std::printf("refresh %d: longest hold of the UI thread %.2f ms, %.2f ms of its processor time (page made "
                        "in %.2f ms; %d drives)\n",
                i + 1, double(longestHold) / 1e6, double(longestCpuHold) / 1e6, double(buildNs) / 1e6,
                page ? int(page->drives().size()) : -1);
            worst = std::max(worst, longestHold);
            worstCpu = std::max(worstCpu, longestCpuHold);
        }
        std::printf("longest hold over %d refreshes of the nine fixture drives: %.2f ms, %.2f ms of processor time (%d "
                    "pages with 9 drives)\n",
            refreshes, double(worst) / 1e6, double(worstCpu) / 1e6, pages);

        // A registered start: the main page's pass, then the hardware step's pass and facts.
        QFile::remove(runs);
        MyApp::instance().build();
        if (auto *page = qobject_cast<screens::MyHomePage *>(shell.window().pages().top());
            page && page->readingDrives())
            co_await qCoro(page, &screens::MyHomePage::drivesRead, std::chrono::seconds(60));
        const int pageRuns = linesIn(runs);
        try {
            co_await Startup().saveComputerfirstTime();
        } catch (const std::exception &error) {
            std::printf("hardware step: %s\n", error.what());
        }
        const int startRuns = linesIn(runs);
        std::printf("smartctl runs per registered start: %d (main page %d, hardware step %d; 9 drives)\n", startRuns,
            pageRuns, startRuns - pageRuns);
        co_return 0;
    };
    const int code = QCoro::waitFor(measure());
    MyApp::instance().resetForTesting();
    return code;
}
