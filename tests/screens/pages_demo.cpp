// A manual tool: the main drive page with the hardware page and the report page wired to
// the bar, over the drives that ZOVREK_SMART_CAPTURE names, to look at under Xvfb. Not run
// by CTest.
//   zovrek_pages_demo [home|hardware|tables|report [smart]]
// With ZOVREK_DEMO_GRAB=FILE.png it saves the window to that file after three seconds and
// ends, which also works on the offscreen platform.
#include "drives/drive_library.h"
#include "screens/hardware_info_screen.h"
#include "screens/home_page.h"
#include "screens/page_services.h"
#include "screens/report_page.h"
#include "shell/dark_theme.h"
#include "shell/main_window.h"
#include "state/api.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QTabBar>
#include <QTimer>

namespace {

struct Demo {
    Api &api = Api::instance();
    shell::MainWindow window;

    shell::AppBarServices bar()
    {
        shell::AppBarServices services;
        services.api = &api;
        services.window = &window;
        services.closePage = [this] { window.pages().pop(); };
        services.openHardwareInfo = [this] {
            window.pages().push(new screens::HardwareInfoScreen(api, bar(), screens::hardwareInfoServices()));
        };
        services.openReport
            = [this] { window.pages().push(new screens::MyApp2(bar(), screens::reportPageServices(api))); };
        return services;
    }

    QWidget *homePage()
    {
        screens::HomePageServices services;
        services.readDrives
            = [this] { return initializeAllDriveData(driveLibrary(platform::BindingSet::MainAndStartup), &api); };
        return new screens::MyHomePage(api, bar(), services);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    shell::applyDarkTheme(app);
    const QStringList args = app.arguments();
    Demo demo;
    demo.api.userEmail = QStringLiteral("jane.doe@example.com");
    demo.api.phoneNumber = QStringLiteral("5550001111");
    demo.window.pages().push(demo.homePage());
    demo.window.showAtCorner();
    const QString page = args.value(1);
    if (page == "hardware" || page == "report" || page == "tables") {
        demo.bar().openHardwareInfo();
        // Without a window manager (plain Xvfb) a maximise request changes the state and not the size.
        QTimer::singleShot(
            200, &demo.window, [&demo] { demo.window.setGeometry(demo.window.screen()->availableGeometry()); });
    }
    if (page == "tables") {
        QTimer::singleShot(1000, &demo.window, [&demo] {
            if (auto *button = demo.window.findChild<QAbstractButton *>(QStringLiteral("switchButton")))
                button->click();
        });
    }
    if (page == "report") {
        demo.bar().openReport();
        if (args.value(2) == "smart") {
            QTimer::singleShot(500, &demo.window, [&demo] {
                if (auto *tabs = demo.window.findChild<QTabBar *>(QStringLiteral("reportTabs")))
                    tabs->setCurrentIndex(1);
            });
        }
    }
    if (const QString grab = qEnvironmentVariable("ZOVREK_DEMO_GRAB"); !grab.isEmpty()) {
        QTimer::singleShot(3000, &demo.window, [&demo, grab] {
            demo.window.grab().save(grab);
            QCoreApplication::quit();
        });
    }
    return app.exec();
}
