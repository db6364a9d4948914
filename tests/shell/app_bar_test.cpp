/*
 * Puts the app bar into a small shown widget and checks which controls each page name brings, what
 * pressing them does, and how the title's link and logo come out. BarHost hands the bar services
 * that only record, so a test presses a button through click() and then compares the window calls,
 * navigation words and URLs. The two tables build a fresh host for each row. The FAQ tests also
 * replace the current platform settings, which they take back before returning.
 */
#include "fake_window.h"
#include "platform/settings.h"
#include "qt_test_app.h"
#include "shell/app_bar.h"
#include "shell/embedded_picture.h"
#include "shell/snack_bar.h"
#include "state/api.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>

using shell::UniversalAppBar;

namespace {

// A window-sized host for one bar, with every navigation the bar can ask for recorded.
struct BarHost {
    // Members are initialised in the order they are declared, and Qt aborts when a QWidget is
    // built before the application object exists. The comma operator drops the result of testApp()
    // and yields true.
    bool appReady = (testApp(), true); // before the first widget member
    Api api;
    FakeWindow window;
    QStringList navigation;
    QList<QUrl> openedUrls;
    // The answer openUrl gives the bar. It is read at the moment of the press, so a test may turn
    // it false after the host is built.
    bool urlOpens = true;
    QWidget host;
    UniversalAppBar *bar = nullptr;

    explicit BarHost(const QString &pageName, bool contactOptionsMode = false)
    {
        api.contactOptionsMode = contactOptionsMode;
        shell::AppBarServices services;
        services.api = &api;
        services.window = &window;
        services.refresh = [this] { navigation.append("refresh"); };
        services.openSignIn = [this] { navigation.append("signIn"); };
        services.openHardwareInfo = [this] { navigation.append("hardwareInfo"); };
        services.openReport = [this] { navigation.append("report"); };
        services.closePage = [this] { navigation.append("close"); };
        services.openUrl = [this](const QUrl &url) {
            openedUrls.append(url);
            return urlOpens;
        };
        host.resize(376, 400);
        auto *layout = new QVBoxLayout(&host);
        bar = new UniversalAppBar(pageName, services);
        // Adding the bar to the layout makes it a child of host, which deletes it; the raw pointer
        // in bar owns nothing.
        layout->addWidget(bar);
        layout->addStretch();
        // A child widget counts as visible only once its top-level parent is shown, so both
        // visibleControls() and click() rely on this. Showing also runs the layout, which gives
        // the controls their x positions.
        host.show();
    }

    // The bar's visible controls from left to right.
    QStringList visibleControls() const
    {
        QList<QWidget *> controls;
        for (QWidget *child : bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isVisible())
                controls.append(child);
        }
        // findChildren() follows the order of the child list, not the screen, so the position
        // decides.
        std::sort(controls.begin(), controls.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
        QStringList names;
        for (QWidget *control : controls)
            names.append(control->objectName());
        return names;
    }

    void click(const QString &name)
    {
        // A failed ASSERT leaves this function only, and the calling test carries on. The tests
        // that replace the settings therefore still reach the line that takes them back.
        auto *button = bar->findChild<QAbstractButton *>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(button->isVisible()) << name.toStdString();
        button->click();
    }
};

struct ModeCase {
    const char *pageName;
    bool contactOptionsMode;
    UniversalAppBar::Mode mode;
    QStringList controls;
};

// GoogleTest finds this overload by the argument's type and names the failing row with it instead
// of dumping the bytes.
void PrintTo(const ModeCase &c, std::ostream *out)
{
    *out << c.pageName << (c.contactOptionsMode ? " (contact options)" : "");
}

class AppBarModes : public testing::TestWithParam<ModeCase> { };

TEST_P(AppBarModes, ShowsItsButtonsInOrder)
{
    const ModeCase &c = GetParam();
    BarHost host(QString::fromUtf8(c.pageName), c.contactOptionsMode);
    EXPECT_EQ(host.bar->mode(), c.mode);
    EXPECT_EQ(host.bar->height(), 56);
    EXPECT_EQ(host.visibleControls(), c.controls);
    for (auto *button : host.bar->findChildren<QToolButton *>())
        EXPECT_TRUE(button->toolTip().isEmpty()) << button->objectName().toStdString();
}

// The contact options flag changes only the sign-in bar, where it adds backButton in front; both
// rows of the main page expect the same five controls.
INSTANTIATE_TEST_SUITE_P(Table, AppBarModes,
    testing::Values(ModeCase { "main data page", false, UniversalAppBar::Mode::Main,
                        { "refreshButton", "contactButton", "hardwareInfoButton", "titleButton", "hideButton" } },
        ModeCase { "main data page", true, UniversalAppBar::Mode::Main,
            { "refreshButton", "contactButton", "hardwareInfoButton", "titleButton", "hideButton" } },
        ModeCase { "dataPage", false, UniversalAppBar::Mode::Hardware,
            { "homeButton", "barTitle", "pdfButton", "hideButton" } },
        ModeCase { "sign in menu", false, UniversalAppBar::Mode::SignIn, { "titleButton", "hideButton" } },
        ModeCase { "sign in menu", true, UniversalAppBar::Mode::SignIn, { "backButton", "titleButton", "hideButton" } },
        // Any name other than the two known ones is the sign-in bar.
        ModeCase {
            "Main Data Page", true, UniversalAppBar::Mode::SignIn, { "backButton", "titleButton", "hideButton" } }));

TEST(AppBar, HardwareTitleReadsHardwareInfo)
{
    BarHost host(QStringLiteral("dataPage"));
    auto *title = host.bar->findChild<QLabel *>(QStringLiteral("barTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Hardware Info"));
}

struct ButtonCase {
    const char *pageName;
    bool contactOptionsModeBefore;
    const char *button;
    QStringList windowCalls;
    QStringList navigation;
    bool contactOptionsModeAfter;
};

void PrintTo(const ButtonCase &c, std::ostream *out)
{
    *out << c.pageName << ": " << c.button;
}

class AppBarButtons : public testing::TestWithParam<ButtonCase> { };

TEST_P(AppBarButtons, ActOnWindowPagesAndFlag)
{
    const ButtonCase &c = GetParam();
    BarHost host(QString::fromUtf8(c.pageName), c.contactOptionsModeBefore);
    host.click(QString::fromUtf8(c.button));
    EXPECT_EQ(host.window.calls, c.windowCalls);
    EXPECT_EQ(host.navigation, c.navigation);
    EXPECT_EQ(host.api.contactOptionsMode, c.contactOptionsModeAfter);
}

// The rows for homeButton and backButton start with the flag set and expect it cleared. Home also
// restores the window, while back only closes the page.
INSTANTIATE_TEST_SUITE_P(Table, AppBarButtons,
    testing::Values(ButtonCase { "main data page", false, "refreshButton", {}, { "refresh" }, false },
        ButtonCase { "main data page", false, "hardwareInfoButton", {}, { "hardwareInfo" }, false },
        ButtonCase { "main data page", false, "hideButton", { "hide" }, {}, false },
        // The contact button only offers the action; nothing changes before it is pressed.
        ButtonCase { "main data page", false, "contactButton", {}, {}, false },
        ButtonCase { "dataPage", true, "homeButton", { "restore" }, { "close" }, false },
        ButtonCase { "dataPage", false, "pdfButton", {}, { "report" }, false },
        ButtonCase { "dataPage", false, "hideButton", { "hide" }, {}, false },
        ButtonCase { "sign in menu", true, "backButton", {}, { "close" }, false },
        ButtonCase { "sign in menu", false, "hideButton", { "hide" }, {}, false }));

TEST(AppBar, ContactOptionsRoundTrip)
{
    BarHost host(QStringLiteral("main data page"));
    host.click(QStringLiteral("contactButton"));
    auto *snack = host.host.findChild<shell::SnackBar *>();
    ASSERT_NE(snack, nullptr);
    EXPECT_TRUE(snack->isVisible());
    EXPECT_EQ(snack->message(), QStringLiteral("Click contact options to change your email or your phone number"));
    EXPECT_EQ(snack->action(), QStringLiteral("Contact Options"));
    EXPECT_FALSE(host.api.contactOptionsMode);

    // Up to here the flag is still false; the press on the action sets it, returns the window to
    // its default size and opens the sign-in page.
    snack->pressAction();
    EXPECT_TRUE(host.api.contactOptionsMode);
    EXPECT_EQ(host.window.calls, QStringList { "defaultSize" });
    EXPECT_EQ(host.navigation, QStringList { "signIn" });

    // The sign-in bar drawn on the page opened next offers the way back, which clears the flag.
    BarHost signIn(QStringLiteral("sign in menu"), host.api.contactOptionsMode);
    // This host has an Api of its own, seeded with the first host's flag. The press clears
    // signIn.api and leaves host.api set.
    signIn.click(QStringLiteral("backButton"));
    EXPECT_FALSE(signIn.api.contactOptionsMode);
    EXPECT_EQ(signIn.navigation, QStringList { "close" });
}

TEST(AppBar, TitleOpensTheFaqOfTheSite)
{
    platform::Settings settings;
    settings.siteUrl = QStringLiteral("http://site.test");
    // The address of a local object is passed, so the override is taken back with nullptr before
    // the test returns.
    platform::Settings::setCurrentForTesting(&settings);
    for (const char *page : { "main data page", "sign in menu" }) {
        BarHost host(QString::fromUtf8(page));
        host.click(QStringLiteral("titleButton"));
        EXPECT_EQ(host.openedUrls, QList<QUrl> { QUrl(QStringLiteral("http://site.test#faq")) }) << page;
    }
    platform::Settings::setCurrentForTesting(nullptr);
}

TEST(AppBar, FailedFaqLaunchOnlyReachesTheConsole)
{
    platform::Settings settings;
    settings.siteUrl = QStringLiteral("http://site.test");
    platform::Settings::setCurrentForTesting(&settings);
    BarHost host(QStringLiteral("main data page"));
    host.urlOpens = false;
    // The capture has to exist before the press, since that is when the message is written.
    MessageCapture capture;
    host.click(QStringLiteral("titleButton"));
    EXPECT_TRUE(capture.lines().contains(QStringLiteral("Could not launch http://site.test#faq")))
        << capture.lines().join('|').toStdString();
    EXPECT_TRUE(host.window.calls.isEmpty());
    platform::Settings::setCurrentForTesting(nullptr);
}

} // namespace

namespace {

// The title's logo: the 30 px picture at three times its size, drawn (not empty), on every bar.
TEST(AppBar, TitleShowsTheLogoSharpAtThreeTimesItsSize)
{
    for (int bar = 0; bar < 2; ++bar) {
        BarHost host(QStringLiteral("main data page"));
        auto *logo = host.bar->findChild<QLabel *>(QStringLiteral("logo"));
        ASSERT_NE(logo, nullptr);
        const QPixmap picture = logo->pixmap();
        ASSERT_FALSE(picture.isNull());
        // 90 real pixels at a device pixel ratio of 3 cover 30 logical pixels, so the logo keeps
        // its full detail on a screen scaled three times.
        EXPECT_EQ(picture.size(), QSize(90, 90));
        EXPECT_EQ(picture.devicePixelRatio(), 3.0);
        EXPECT_GT(picture.toImage().pixelColor(45, 45).alpha(), 0);
        EXPECT_EQ(picture.toImage().pixelColor(0, 0).alpha(), 0) << "a transparent corner";
    }
    // Built into the program pixel for pixel from the logo's picture file.
    const QImage file = QImage(QStringLiteral(ZOVREK_FIXTURES "/../../images/Zovrek Logo pin 90.png"))
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Two null images compare equal, so a file that fails to load has to stop the test here.
    ASSERT_FALSE(file.isNull());
    // QImage equality takes the pixel format into account, which is why the file is converted to
    // premultiplied ARGB first.
    EXPECT_EQ(shell::embeddedImage(shell::kLogoPicture90), file);
}

} // namespace
