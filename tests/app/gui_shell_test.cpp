#include "app/api.h"
#include "app/gui_shell.h"
#include "app/report_module.h"
#include "screens/my_sign_in_page.h"
#include "shell/message_dialog.h"
#include "shell/universal_app_bar.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

QApplication &widgetApplication()
{
    static int argc = 1;
    static char name[] = "zovrek-test";
    static char *argv[] = { name, nullptr };
    // Never destroyed: tearing it down at exit runs after Qt's own statics are gone and
    // leaves the font engines they referenced unreachable.
    static auto *app = new QApplication(argc, argv);
    return *app;
}

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

bool waitUntil(const std::function<bool()> &done, int limitMs = 20000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

shell::MessageDialog *shownDialog(QWidget *page)
{
    for (auto *dialog : page->findChildren<shell::MessageDialog *>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Enter, typed where the keyboard is in the dialog.
void pressEnter(QWidget *dialog)
{
    QWidget *target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

} // namespace

TEST(GuiShellTest, WorkAfterShowingAPageWaitsUntilThePageIsPainted)
{
    widgetApplication();
    GuiShell shell;
    shell.setUpWindow();
    QWidget *page = shell.window().pages().top();
    ASSERT_NE(page, nullptr);
    PaintCounter counter;
    page->installEventFilter(&counter);

    int paintsWhenResumed = -1;
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        co_await shell.pageDrawn();
        paintsWhenResumed = counter.paints;
    }());
    EXPECT_GE(paintsWhenResumed, 1);
}

TEST(GuiShellTest, TheReportPageComesFromTheReportModule)
{
    widgetApplication();
    qputenv("ZOVREK_SMART_CAPTURE", ZOVREK_FIXTURES "/smartctl");
    GuiShell shell;
    shell::AppBarServices bar;
    bar.api = &Api::instance();
    bar.window = &shell.window();
    std::unique_ptr<QWidget> page(ReportModule::load().reportPage(bar, Api::instance()));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->inherits("screens::MyApp2"));
}

// A registration that fails says what failed: the drives that could not be read, or the
// data folder that could not be written. Enter answers the dialog.
TEST(GuiShellTest, NotRegisteredSaysWhatFailedAndEnterClosesIt)
{
    widgetApplication();
    struct Case {
        const char *what;
        bool drives;
        bool dataFolderWritable;
        QString said;
        QString notSaid;
    };
    const Case cases[] = {
        { "no drive could be read", false, true, "Zovrek needs to read at least one drive", "data folder" },
        { "the data folder cannot be written", true, false, "Zovrek needs to write to its data folder %1",
            "read at least one drive" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir programData;
        QTemporaryDir noDrives;
        const QString dataFolder = QDir(programData.path()).filePath("Zovrek");
        // A file where the data folder should be: not even root can write into it.
        if (!c.dataFolderWritable) {
            QFile blocker(dataFolder);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        qputenv("PROGRAMDATA", programData.path().toUtf8());
        qputenv("ZOVREK_API_URL", "http://127.0.0.1:9"); // a battery record, if any, goes nowhere
        qputenv("ZOVREK_SMART_CAPTURE", c.drives ? QByteArray(ZOVREK_FIXTURES "/smartctl") : noDrives.path().toUtf8());

        GuiShell shell;
        shell.setUpWindow();
        shell.showSignIn();
        auto *page = qobject_cast<screens::MySignInPage *>(shell.window().pages().top());
        ASSERT_NE(page, nullptr);
        for (const auto &[field, text] :
            { std::pair { "emailField", "jane@example.com" }, { "phoneField", "0123456789" } }) {
            page->findChild<QLineEdit *>(field)->clear();
            page->findChild<QLineEdit *>(field)->insert(text); // as typed
        }
        page->findChild<QPushButton *>("actionButton")->click();
        ASSERT_TRUE(waitUntil([&] { return shownDialog(page) != nullptr; }));
        shell::MessageDialog *dialog = shownDialog(page);
        EXPECT_EQ(dialog->windowTitle(), "Not registered");
        const QString said = c.said.contains("%1") ? c.said.arg(QDir::toNativeSeparators(dataFolder)) : c.said;
        EXPECT_TRUE(dialog->text().contains(said)) << dialog->text().toStdString();
        EXPECT_FALSE(dialog->text().contains(c.notSaid)) << dialog->text().toStdString();

        QPointer<shell::MessageDialog> answered(dialog);
        pressEnter(dialog);
        EXPECT_TRUE(waitUntil([&] { return !answered || !answered->isVisible(); }));
        EXPECT_FALSE(page->isLoading());
    }
    qunsetenv("PROGRAMDATA");
    qunsetenv("ZOVREK_API_URL");
    qunsetenv("ZOVREK_SMART_CAPTURE");
}
