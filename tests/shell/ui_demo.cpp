// A manual tool: the real window, tray and pages over the drives that ZOVREK_SMART_CAPTURE
// names, to look at under Xvfb. Not run by CTest.
//   zovrek_ui_demo [home|signin] [battery health, or "none"] [bottom]
#include "drives/drive_library.h"
#include "screens/home_page.h"
#include "screens/sign_in_page.h"
#include "shell/dark_theme.h"
#include "shell/main_window.h"
#include "shell/system_tray.h"
#include "state/api.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <qcoro/qcorotimer.h>

namespace {

// The services handed to the pages capture this object's address, so it must stay in place and
// outlive the pages' use of them. Each page gets its own set from bar(), whose callbacks build
// further pages on demand.
struct Demo {
    Api &api = Api::instance();
    shell::MainWindow window;
    std::optional<int> batteryHealth;

    shell::AppBarServices bar()
    {
        shell::AppBarServices services;
        services.api = &api;
        services.window = &window;
        // Refreshing swaps in a newly built home page, which reads the drives and asks for the
        // battery again.
        services.refresh = [this] { window.pages().replaceTop(homePage()); };
        services.openSignIn = [this] { window.pages().push(signInPage()); };
        services.closePage = [this] { window.pages().pop(); };
        return services;
    }

    QWidget *homePage()
    {
        screens::HomePageServices services;
        services.readDrives
            = [this] { return initializeAllDriveData(driveLibrary(platform::BindingSet::MainAndStartup), &api); };
        services.batteryPanel = [this]() -> QCoro::Task<std::optional<int>> {
            QTimer delay;
            delay.setSingleShot(true);
            delay.start(1500);
            // The coroutine is suspended here, with the timer kept in its frame. batteryHealth is
            // read after the wait through the captured pointer, so the lambda and this object must
            // still exist then.
            co_await delay;
            co_return batteryHealth;
        };
        return new screens::MyHomePage(api, bar(), services);
    }

    QWidget *signInPage()
    {
        screens::SignInServices services;
        // Both sign-in steps finish at once without doing anything.
        services.makeJsonFileAndFillin = []() -> QCoro::Task<> { co_return; };
        services.postSignInStartup = []() -> QCoro::Task<> { co_return; };
        services.showSignedInApp = [this] { window.pages().push(homePage()); };
        services.profileExists = [] { return false; };
        return new screens::MySignInPage(api, bar(), services);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    shell::applyDarkTheme(app);
    const QStringList args = app.arguments();
    Demo demo;
    demo.batteryHealth = 87;
    // args[0] is the program, so the battery value is args[2]. Text that is no number becomes 0
    // through toInt; only "none" gives no value.
    if (args.size() > 2)
        demo.batteryHealth = args[2] == "none" ? std::nullopt : std::optional<int>(args[2].toInt());
    demo.window.pages().push(args.value(1) == "signin" ? demo.signInPage() : demo.homePage());
    shell::SystemTray tray(demo.window);
    tray.initSystemTray();
    demo.window.showAtCorner();
    // "bottom" as third argument scrolls to the battery panel once it has answered.
    if (args.value(3) == "bottom") {
        // 2500 ms leaves room for the panel's 1500 ms delay, as the maximum is read only when this
        // runs. On the sign-in page the search may find no scroll area, hence the check.
        QTimer::singleShot(2500, &demo.window, [&demo] {
            if (auto *scroll = demo.window.findChild<QScrollArea *>("homeScroll"))
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        });
    }
    return app.exec();
}
