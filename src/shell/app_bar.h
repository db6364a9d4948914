#pragma once

#include "window_control.h"

#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <utility>

struct Api;
class QLabel;
class QToolButton;

namespace shell {

// What the bar acts on besides itself: the application state, the window, the page stack
// of the application that shows it, and the URL opener.
struct AppBarServices {
    Api *api = nullptr;
    WindowControl *window = nullptr;
    // Closes the current page and opens a fresh signed-in root in its place.
    std::function<void()> refresh;
    // Opens a new sign-in root on top of the current page.
    std::function<void()> openSignIn;
    std::function<void()> openHardwareInfo;
    std::function<void()> openReport;
    // Closes the current page, back to the one beneath.
    std::function<void()> closePage;
    // Opens the address in the default browser; false when that failed. Empty: the desktop's
    // own opener.
    std::function<bool(const QUrl &)> openUrl;
};

// The bar at the top of a page, 56 logical pixels high. Its mode picks its buttons: the main
// drive page's, the hardware page's or the sign-in page's.
class UniversalAppBar : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Main, Hardware, SignIn };
    // The mode of a page name as pages have named themselves: "main data page" the main drive
    // page's, "dataPage" the hardware page's, anything else the sign-in page's.
    static Mode modeFor(const QString &pageName);

    static constexpr int kHeight = 56;
    static inline const QString kContactMessage
        = QStringLiteral("Click contact options to change your email or your phone number");
    static inline const QString kContactAction = QStringLiteral("Contact Options");

    UniversalAppBar(Mode mode, AppBarServices services, QWidget *parent = nullptr);
    UniversalAppBar(const QString &pageName, AppBarServices services, QWidget *parent = nullptr)
        : UniversalAppBar(modeFor(pageName), std::move(services), parent)
    {
    }

    Mode mode() const { return m_mode; }
    // The FAQ section of the maker's site: the site's address with the fragment "faq".
    static QUrl faqUrl();

    // Reads Api.contactOptionsMode again, as every drawing of the bar does.
    void updateFromState();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *iconButton(const QString &name, const QString &icon, void (UniversalAppBar::*handler)());
    QWidget *productTitle();

    void refresh();
    void contact();
    void contactOptions();
    void hardwareInfo();
    void openFaq();
    void hideWindow();
    void home();
    void back();
    void pdf();

    Mode m_mode;
    AppBarServices m_services;
    QToolButton *m_back = nullptr;
};

} // namespace shell
