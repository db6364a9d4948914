/*
 * Builds the bar at the top of a page, with buttons chosen by the mode, and passes each click to
 * the matching callback or object in AppBarServices. Services that are not set are skipped, so a
 * bar works with only some of them. The bar also switches the shared contactOptionsMode flag:
 * contactOptions() sets it before opening the sign-in page, home() and back() clear it before
 * closing a page. The back button is visible only while the flag is set.
 */
#include "app_bar.h"

#include "embedded_picture.h"
#include "platform/settings.h"
#include "snack_bar.h"
#include "state/api.h"
#include "svg_icon.h"

#include <QDebug>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

namespace shell {

namespace {

// The logo at three times its 30 px, sharp up to 300 % display scale: rendered so from the
// logo's source, and built into the program as pixels, so no bar decodes it.
QPixmap logoPicture()
{
    QPixmap pixmap = QPixmap::fromImage(embeddedImage(kLogoPicture90));
    // With a ratio of 3, the 90 pixels of the picture take up 30 px in the layout.
    pixmap.setDevicePixelRatio(3);
    return pixmap;
}

constexpr int kIconSize = 24;

// A flat button whose face is the logo followed by "Zovrek", the first run of the name
// bold, the second thin; QPushButton cannot draw two weights in one text.
class TitleButton : public QPushButton {
public:
    explicit TitleButton(QWidget *parent)
        : QPushButton(parent)
    {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 0, 4, 0);
        layout->setSpacing(4);
        auto *logo = new QLabel;
        logo->setObjectName(QStringLiteral("logo"));
        logo->setPixmap(logoPicture());
        // The labels cover the button's face; letting the mouse through makes a click on the logo
        // or the name a click on the button.
        logo->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(logo);
        // The name in two weights, as two plain labels: a rich-text label lays out a whole
        // document for two words.
        auto *name = new QWidget;
        name->setObjectName(QStringLiteral("productName"));
        auto *nameLayout = new QHBoxLayout(name);
        nameLayout->setContentsMargins(0, 0, 0, 0);
        nameLayout->setSpacing(0);
        for (const auto &[part, weight] : { std::pair { "Zov", QFont::Bold }, std::pair { "rek", QFont::Thin } }) {
            auto *label = new QLabel(QString::fromLatin1(part));
            QFont font = label->font();
            // Scaled from the label's own font, so 10 points become 15 and a different default
            // size is followed.
            font.setPointSizeF(font.pointSizeF() * 1.5);
            font.setWeight(weight);
            label->setFont(font);
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, Qt::white);
            label->setPalette(palette);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            nameLayout->addWidget(label);
        }
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(name);
        // The button has no text of its own, so QPushButton's size would not fit the labels. The
        // width here and sizeHint() below both come from the layout.
        setMinimumWidth(layout->sizeHint().width());
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    // No frame and no panel: the logo and the name are the button.
    void paintEvent(QPaintEvent *) override { }
};

} // namespace

// The names must match exactly; any other name gives the sign-in bar.
UniversalAppBar::Mode UniversalAppBar::modeFor(const QString &pageName)
{
    if (pageName == QLatin1String("main data page"))
        return Mode::Main;
    if (pageName == QLatin1String("dataPage"))
        return Mode::Hardware;
    return Mode::SignIn;
}

QUrl UniversalAppBar::faqUrl()
{
    // The settings are read on each call, so the address is the one in force at the click.
    return QUrl(platform::Settings::current().siteUrl + QStringLiteral("#faq"));
}

UniversalAppBar::UniversalAppBar(Mode mode, AppBarServices services, QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("universalAppBar"));
    setFixedHeight(kHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(0);

    // The stretch decides where the free space goes: in the main bar everything sits at the right,
    // in the other two it parts the left side from the right.
    switch (m_mode) {
    case Mode::Main:
        layout->addStretch();
        layout->addWidget(
            iconButton(QStringLiteral("refreshButton"), QStringLiteral("refresh"), &UniversalAppBar::refresh));
        layout->addWidget(
            iconButton(QStringLiteral("contactButton"), QStringLiteral("email"), &UniversalAppBar::contact));
        layout->addWidget(
            iconButton(QStringLiteral("hardwareInfoButton"), QStringLiteral("info"), &UniversalAppBar::hardwareInfo));
        layout->addWidget(productTitle());
        layout->addWidget(
            iconButton(QStringLiteral("hideButton"), QStringLiteral("hide"), &UniversalAppBar::hideWindow));
        break;
    case Mode::Hardware: {
        layout->addWidget(iconButton(QStringLiteral("homeButton"), QStringLiteral("home"), &UniversalAppBar::home));
        auto *title = new QLabel(QStringLiteral("Hardware Info"));
        title->setObjectName(QStringLiteral("barTitle"));
        QFont font = title->font();
        font.setPointSizeF(font.pointSizeF() * 1.4);
        title->setFont(font);
        layout->addSpacing(8);
        layout->addWidget(title);
        layout->addStretch();
        layout->addWidget(iconButton(QStringLiteral("pdfButton"), QStringLiteral("pdf"), &UniversalAppBar::pdf));
        layout->addWidget(
            iconButton(QStringLiteral("hideButton"), QStringLiteral("hide"), &UniversalAppBar::hideWindow));
        break;
    }
    case Mode::SignIn:
        // Only this mode sets m_back; in the others it stays null, which updateFromState() allows
        // for.
        m_back = iconButton(QStringLiteral("backButton"), QStringLiteral("back"), &UniversalAppBar::back);
        layout->addWidget(m_back);
        layout->addStretch();
        layout->addWidget(productTitle());
        layout->addWidget(
            iconButton(QStringLiteral("hideButton"), QStringLiteral("hide"), &UniversalAppBar::hideWindow));
        break;
    }
    // Has to follow the switch, which creates the back button whose visibility is set here.
    updateFromState();
}

// The bar is both the button's parent and the receiver of its click, so the connection never
// outlasts the handler's object.
QToolButton *UniversalAppBar::iconButton(const QString &name, const QString &icon, void (UniversalAppBar::*handler)())
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setIcon(svgIcon(icon));
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setAutoRaise(true);
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QToolButton::clicked, this, handler);
    return button;
}

QWidget *UniversalAppBar::productTitle()
{
    auto *title = new TitleButton(this);
    title->setObjectName(QStringLiteral("titleButton"));
    connect(title, &QPushButton::clicked, this, &UniversalAppBar::openFaq);
    return title;
}

void UniversalAppBar::updateFromState()
{
    // Without an Api the back button is hidden, just as when the mode is off.
    if (m_back)
        m_back->setVisible(m_services.api && m_services.api->contactOptionsMode);
}

void UniversalAppBar::showEvent(QShowEvent *event)
{
    // The flag is a plain value that gives no notice of a change, so it is read again whenever the
    // bar comes into view.
    updateFromState();
    QWidget::showEvent(event);
}

void UniversalAppBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The alpha of 0x99 is 153 of 255, or 60 %, so what lies behind the bar shines through the
    // dark fill.
    painter.fillRect(rect(), QColor(0x18, 0x18, 0x18, 0x99));
}

void UniversalAppBar::refresh()
{
    if (m_services.refresh)
        m_services.refresh();
}

// Nothing changes yet at this point: the switch to contact options is left to the callback given
// to the snack bar.
void UniversalAppBar::contact()
{
    SnackBar::show(
        window(), kContactMessage, kContactAction, [this] { contactOptions(); }, this);
}

void UniversalAppBar::contactOptions()
{
    // Must come before openSignIn(): the sign-in page reads the flag once, in its constructor, to
    // choose between "Save" and "launch".
    if (m_services.api)
        m_services.api->contactOptionsMode = true;
    if (m_services.window)
        m_services.window->setDefaultSize();
    updateFromState();
    if (m_services.openSignIn)
        m_services.openSignIn();
}

void UniversalAppBar::hardwareInfo()
{
    if (m_services.openHardwareInfo)
        m_services.openHardwareInfo();
}

void UniversalAppBar::openFaq()
{
    const QUrl url = faqUrl();
    // A given openUrl takes the place of the desktop's own handler, and its return value counts as
    // success in the same way.
    const bool opened = m_services.openUrl ? m_services.openUrl(url) : QDesktopServices::openUrl(url);
    // Nobody is told: the failure only reaches the console, as an unhandled error would.
    if (!opened)
        qWarning().noquote() << "Could not launch " + url.toString();
}

void UniversalAppBar::hideWindow()
{
    if (m_services.window)
        m_services.window->hideWindow();
}

// Differs from back() in also restoring the window, which happens before the page closes.
void UniversalAppBar::home()
{
    if (m_services.window)
        m_services.window->restoreWindow();
    if (m_services.api)
        m_services.api->contactOptionsMode = false;
    // Last on purpose: closing the page may destroy this bar with it, so no member should be used
    // afterwards.
    if (m_services.closePage)
        m_services.closePage();
}

void UniversalAppBar::back()
{
    // Cleared before the page closes, so a page that comes into view next already finds the mode
    // off.
    if (m_services.api)
        m_services.api->contactOptionsMode = false;
    if (m_services.closePage)
        m_services.closePage();
}

void UniversalAppBar::pdf()
{
    if (m_services.openReport)
        m_services.openReport();
}

} // namespace shell
