// The "Self-test" section of a drive's history dialog in the real window, over a fake smartctl
// whose drive tests itself: start, progress, result, log table, the card's mark and the alert.
#include "app/gui_shell.h"
#include "app/signed_in_app.h"
#include "history/history_store.h"
#include "history/history_writer.h"
#include "platform/event_dispatcher.h"
#include "screens/drive_card.h"
#include "screens/drive_history_dialog.h"
#include "screens/home_page.h"
#include "screens/self_test_monitor.h"
#include "screens/self_test_section.h"
#include "state/api.h"
#include "support/local_notify_server.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

// Builds the one QApplication of the test process on the first call and hands the same object to
// every later test. It is never deleted, so widgets of any test can rely on it.
QApplication &widgetApplication()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both have
    // to be static rather than locals of the lambda.
    static int argc = 1;
    static char name[] = "zovrek-test";
    static char *argv[] = { name, nullptr };
    static auto *app = [] {
        platform::qtEventDispatcherFromNowOn();
        auto *made = new QApplication(argc, argv);
        platform::environmentAsItWas();
        return made;
    }();
    return *app;
}

// Turns the test thread's event loop until the condition holds or the limit passes. The condition
// is asked before each turn and once more at the end, so it must stand being called again after it
// was true; a change made by the very last turn still counts.
bool waitUntil(const std::function<bool()> &done, int limitMs = 30000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class SelfTestWindowTest : public ::testing::TestWithParam<const char *> {
protected:
    // Points the program at per-test folders and fake tools through environment variables, all set
    // before the shell exists. The global Api and MyApp objects outlive a test, so they are put
    // back to a fresh state before the new shell is attached.
    void SetUp() override
    {
        widgetApplication();
        ASSERT_TRUE(QDir(m_data.path()).mkpath(QStringLiteral("Zovrek")));
        qunsetenv("ZOVREK_SMART_CAPTURE");
        qputenv("PROGRAMDATA", m_data.path().toUtf8());
        qputenv("ZOVREK_API_URL", "http://127.0.0.1:9");
        qputenv("ZOVREK_SMARTCTL", ZOVREK_FIXTURES "/native/fake-smartctl-selftest.sh");
        qputenv("ZOVREK_LSBLK", ZOVREK_FIXTURES "/native/fake-lsblk.sh");
        qputenv("FAKE_LSBLK_JSON", ZOVREK_FIXTURES "/native/handmade-lsblk-no-disks.json");
        // The fixture is built anew for each test, so this folder starts out empty and no drive
        // state carries over from the test before.
        qputenv("FAKE_SELFTEST_DIR", m_state.path().toUtf8());
        qputenv("FAKE_SELFTEST_OUTCOME", "fail");
        Api::instance() = Api();
        MyApp::instance().resetForTesting();
        // The waits below give up after 30 seconds by default, so the monitor gets a 20 ms
        // interval to bring a whole test run within that limit.
        screens::SelfTestMonitor::instance().setInterval(std::chrono::milliseconds(20));
        m_shell = std::make_unique<GuiShell>();
        MyApp::instance().setShell(m_shell.get());
        history::HistoryWriter &writer = m_shell->historyWriter();
        // The callback collects the alert texts in m_notified. It captures the fixture, which is
        // sound because TearDown destroys the shell before the fixture's members go.
        writer.setNotify(
            [this](const QList<history::UnshownAlert> &alerts) { m_notified.append(history::alertTexts(alerts)); });
        m_shell->setUpWindow();
    }
    // Runs in the reverse order of SetUp: MyApp was given a bare pointer to the shell, so it is
    // reset before the shell is destroyed.
    void TearDown() override
    {
        MyApp::instance().resetForTesting();
        m_shell.reset();
        // No event loop runs between tests, so objects given to deleteLater would linger into the
        // next one. Deletions are asked for by type, and repeated turns also cover those that a
        // destructor queues in its turn.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Api::instance() = Api();
        // The environment belongs to the whole process and would leak into the next test.
        // FAKE_SELFTEST_PROTOCOL is in the list although the tests set it themselves.
        for (const char *name : { "PROGRAMDATA", "ZOVREK_API_URL", "ZOVREK_SMARTCTL", "ZOVREK_LSBLK", "FAKE_LSBLK_JSON",
                 "FAKE_SELFTEST_DIR", "FAKE_SELFTEST_OUTCOME", "FAKE_SELFTEST_PROTOCOL" })
            qunsetenv(name);
    }

    // Opens the signed-in page, waits for its drives and returns the first card found; null when
    // the top page is another one or has no card. Both tests choose the protocol before calling
    // it. The page keeps ownership.
    screens::DriveCard *card()
    {
        m_shell->showSignedIn();
        auto *page = qobject_cast<screens::MyHomePage *>(m_shell->window().pages().top());
        if (!page)
            return nullptr;
        // The signal is awaited only while a read is under way; had the read already ended, the
        // wait would sit out its full 30 seconds.
        if (page->readingDrives())
            QCoro::waitFor(qCoro(page, &screens::MyHomePage::drivesRead, std::chrono::seconds(30)));
        return page->findChild<screens::DriveCard *>();
    }

    QTemporaryDir m_data;
    QTemporaryDir m_state;
    std::unique_ptr<GuiShell> m_shell;
    QStringList m_notified;
};

// What one protocol's fake drive should lead to. The buttons are listed in the order of
// kSelfTestKinds, since the test compares the lists in order.
struct Expected {
    const char *model;
    const char *serial;
    QStringList buttons;
    const char *resultText;
    const char *alert;
};

TEST_P(SelfTestWindowTest, StartWatchAndKeepAFailedTest)
{
    // The parameter is a C string; wrapping it compares the text and not the pointers.
    const bool nvme = QByteArray(GetParam()) == "nvme";
    qputenv("FAKE_SELFTEST_PROTOCOL", GetParam());
    const Expected expected = nvme
        ? Expected { "CT250P2SSD8", "REDACTED", { "Short", "Long" }, "Completed: failed segments",
              "Self-test of CT250P2SSD8 (REDACTED) failed: failed segments at LBA 1234567" }
        : Expected { "ST3000DM001-1ER166", "Z501MAQ5", { "Short", "Long", "Conveyance" }, "Completed: read failure",
              "Self-test of ST3000DM001-1ER166 (Z501MAQ5) failed: read failure at LBA 1234567" };

    screens::DriveCard *driveCard = card();
    ASSERT_NE(driveCard, nullptr);
    screens::DriveHistoryDialog *dialog = driveCard->openHistory();
    ASSERT_NE(dialog, nullptr);
    auto *section = dialog->findChild<screens::SelfTestSection *>();
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->title(), QStringLiteral("Self-test"));

    // The drive's offer, once it has been asked.
    ASSERT_TRUE(waitUntil([&] { return section->startButton(SelfTestKind::Short)->isVisible(); }));
    QStringList shown;
    // A kind the drive does not offer is recognised by its hidden button: the NVMe drive shows no
    // "Conveyance".
    for (SelfTestKind kind : kSelfTestKinds) {
        if (section->startButton(kind)->isVisible())
            shown.append(section->startButton(kind)->text());
    }
    EXPECT_EQ(shown, expected.buttons);
    EXPECT_FALSE(section->progress()->isVisible());
    EXPECT_EQ(section->log()->rowCount(), 0);
    auto *mark = driveCard->findChild<QLabel *>(QStringLiteral("selfTestMark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(mark->isVisible());

    // Every figure the bar shows while the drive counts down.
    std::set<QString> progress;
    bool markSeen = false;
    // Connected before the click, so that short-lived figures are recorded as they appear instead
    // of being missed between two polls. The mark counts as seen only if it is visible together
    // with the bar.
    QObject::connect(section, &screens::SelfTestSection::updated, section, [&] {
        if (section->progress()->isVisible()) {
            progress.insert(section->progress()->text());
            markSeen = markSeen || mark->isVisible();
        }
    });
    section->startButton(SelfTestKind::Short)->click();
    ASSERT_TRUE(waitUntil([&] { return section->progress()->isVisible(); }));
    EXPECT_TRUE(section->abortButton()->isVisible());
    EXPECT_FALSE(section->startButton(SelfTestKind::Short)->isEnabled()) << "no second start while it runs";

    // The line of the recorded test, which comes once the history has kept it.
    ASSERT_TRUE(waitUntil([&] { return section->lastResult()->text().startsWith(QStringLiteral("Last: short test")); }))
        << section->lastResult()->text().toStdString();
    // A set holds each text once, so a count of 1 means the figure appeared at least once, however
    // often it was repeated.
    EXPECT_TRUE(progress.count(QStringLiteral("30% remaining")) == 1) << progress.size();
    EXPECT_TRUE(progress.count(QStringLiteral("10% remaining")) == 1) << progress.size();
    EXPECT_TRUE(markSeen);
    EXPECT_FALSE(mark->isVisible());
    EXPECT_FALSE(section->progress()->isVisible());
    EXPECT_TRUE(section->lastResult()->text().startsWith(QStringLiteral("Last: short test failed, ")))
        << section->lastResult()->text().toStdString();

    ASSERT_EQ(section->log()->rowCount(), 1);
    EXPECT_EQ(section->log()->item(0, 1)->text(), QString::fromLatin1(expected.resultText));
    EXPECT_EQ(section->log()->item(0, 2)->text(), QStringLiteral("27210"));
    EXPECT_EQ(section->log()->item(0, 3)->text(), QStringLiteral("1234567"));

    // Told once, kept once: the history has the row and the alert, already shown.
    EXPECT_EQ(m_notified, QStringList { QString::fromLatin1(expected.alert) });
    // Opens the database under the folder PROGRAMDATA named, to check what was really written and
    // not what the window displays.
    history::HistoryStore store(m_data.filePath(QStringLiteral("Zovrek/History.db")));
    const QList<history::SelfTestRecord> tests = store.selfTests();
    ASSERT_EQ(tests.size(), 1);
    EXPECT_EQ(tests[0].drive.serial, QString::fromLatin1(expected.serial));
    EXPECT_EQ(tests[0].kind, QStringLiteral("short"));
    EXPECT_EQ(tests[0].result, QStringLiteral("failed"));
    EXPECT_EQ(tests[0].failingLba, 1234567);
    // An empty list alone could also mean that no alert was stored; the single alert checked next
    // shows it was stored and marked as notified.
    EXPECT_TRUE(store.unnotifiedAlerts().isEmpty());
    ASSERT_EQ(store.alerts().size(), 1);
    EXPECT_EQ(store.alerts()[0].alert.kind, QStringLiteral("self-test"));
    dialog->close();
}

// The alert of a test the window watched goes the way of the window's other alerts: its
// sending process queues it for the targets and sends it, once.
TEST_P(SelfTestWindowTest, AFailedTestsAlertReachesTheWebhook)
{
    const bool nvme = QByteArray(GetParam()) == "nvme";
    qputenv("FAKE_SELFTEST_PROTOCOL", GetParam());
    LocalNotifyServer http({ QStringLiteral("http") });
    ASSERT_GT(http.port, 0);
    const QString config = m_data.filePath(QStringLiteral("notify.conf"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[target hook]\ntype = webhook\nurl = http://127.0.0.1:%1/hook\nformat = json\n"
                              "min-kind = self-test\n")
                   .arg(http.port)
                   .toUtf8());
    // Closing flushes the text, so a reader of the configuration finds it complete.
    file.close();
    qputenv("ZOVREK_NOTIFY_CONFIG", config.toUtf8());
    const QString alert = nvme
        ? QStringLiteral("Self-test of CT250P2SSD8 (REDACTED) failed: failed segments at LBA 1234567")
        : QStringLiteral("Self-test of ST3000DM001-1ER166 (Z501MAQ5) failed: read failure at LBA 1234567");

    screens::DriveCard *driveCard = card();
    ASSERT_NE(driveCard, nullptr);
    screens::DriveHistoryDialog *dialog = driveCard->openHistory();
    ASSERT_NE(dialog, nullptr);
    auto *section = dialog->findChild<screens::SelfTestSection *>();
    ASSERT_NE(section, nullptr);
    ASSERT_TRUE(waitUntil([&] { return section->startButton(SelfTestKind::Short)->isVisible(); }));
    section->startButton(SelfTestKind::Short)->click();
    ASSERT_TRUE(waitUntil([&] { return !http.received().isEmpty(); })) << "nothing was sent";
    EXPECT_EQ(m_notified, QStringList { alert });
    // Nothing of it waits for another send.
    QProcess send;
    // The command inherits this test's environment, and so the same data folder and targets. An
    // alert still queued would be posted a second time here, and the count below would be 2.
    send.start(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), { QStringLiteral("notify"), QStringLiteral("--send") });
    ASSERT_TRUE(send.waitForFinished(60000));
    EXPECT_EQ(send.exitCode(), 0) << send.readAllStandardError().toStdString();
    const QList<nlohmann::json> posts = http.received();
    ASSERT_EQ(posts.size(), 1);
    // The server's record holds the request body as a string, which is itself JSON and needs its
    // own parse.
    const nlohmann::json body = nlohmann::json::parse(posts[0]["body"].get<std::string>());
    EXPECT_EQ(body["kind"], "self-test");
    EXPECT_EQ(body["text"], alert.toStdString());
    dialog->close();
    // TearDown's list does not include this variable, so the test that sets it removes it.
    qunsetenv("ZOVREK_NOTIFY_CONFIG");
}

// Runs both tests once per protocol, four runs in all; the value goes unchanged into
// FAKE_SELFTEST_PROTOCOL.
INSTANTIATE_TEST_SUITE_P(AtaAndNvme, SelfTestWindowTest, ::testing::Values("ata", "nvme"));

} // namespace
