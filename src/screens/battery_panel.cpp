/*
 * Takes one battery reading from a busy indicator to a heart, an empty box or an error text. start
 * shows the loading state and launches the coroutine load, which awaits the source, calls one of
 * showPanel, showEmpty and showError, and then emits finished. These three and showLoading first
 * empty the shared layout through clear, then set m_state and m_health together, so the accessors
 * agree with what is on screen. A generation counter discards an answer that a later start has
 * overtaken.
 */
#include "battery_panel.h"

#include "shell/svg_icon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <exception>

namespace screens {

// The tests run from the top down, so 79 fails the first and stops at the second. The value is not
// clamped: 104 gives a green heart and "104%".
HealthLook batteryHealthLook(int health)
{
    const QString text = QString::number(health) + QLatin1Char('%');
    if (health >= 80)
        return { Heart::Filled, HeartColor::Green, text, false };
    if (health >= 50)
        return { Heart::Broken, HeartColor::Yellow, text, false };
    return { Heart::Broken, HeartColor::Red, text, false };
}

BatteryPanel::BatteryPanel(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("batteryPanel"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    showLoading();
}

void BatteryPanel::start(const BatteryPanelSource &source)
{
    showLoading();
    load(source);
}

// The source is taken by value so that the callable lives in the coroutine's own frame; the
// reference start was given may be gone by the time a suspended read resumes.
QCoro::Task<> BatteryPanel::load(BatteryPanelSource source)
{
    // A later start, or the page going away, makes this reading's answer stale.
    const quint64 generation = ++m_generation;
    QPointer<BatteryPanel> self(this);
    std::optional<int> health;
    QString error;
    try {
        health = co_await source();
    } catch (const std::exception &failure) {
        error = QString::fromUtf8(failure.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    // self is tested first, because m_generation cannot be read once the panel is destroyed. After
    // two starts in a row the first reading holds 1, finds 2 and leaves without touching the
    // widgets or emitting finished.
    if (!self || generation != m_generation)
        co_return;
    // A thrown error leaves health empty as well, so it has to be tested first, or a failed
    // reading would look like a missing battery.
    if (!error.isNull())
        showError(error);
    else if (health)
        showPanel(*health);
    else
        showEmpty();
    emit finished();
}

void BatteryPanel::clear()
{
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        // Deleting a layout item does not delete its widget, hence the two deletes. Widgets inside
        // a layout nested directly in m_layout would be left behind, so the show methods add only
        // widgets to it.
        delete item;
    }
}

void BatteryPanel::showLoading()
{
    clear();
    m_state = State::Loading;
    m_health.reset();
    auto *progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("batteryProgress"));
    // A minimum and maximum of 0 make the bar a busy indicator with no share done.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(6);
    auto *text = new QLabel(QStringLiteral("loading"));
    text->setObjectName(QStringLiteral("batteryLoading"));
    text->setAlignment(Qt::AlignCenter);
    m_layout->addWidget(progress);
    m_layout->addWidget(text);
}

void BatteryPanel::showPanel(int health)
{
    clear();
    m_state = State::Panel;
    m_health = health;
    const HealthLook look = batteryHealthLook(health);

    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("batteryBox"));
    box->setFixedHeight(72);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *left = new QFrame;
    left->setObjectName(QStringLiteral("batteryName"));
    auto *leftLayout = new QHBoxLayout(left);
    auto *symbol = new QLabel;
    symbol->setPixmap(shell::svgPixmap(QStringLiteral("battery"), QSize(28, 28), Qt::white, 3));
    auto *word = new QLabel(QStringLiteral("Battery"));
    leftLayout->addStretch();
    leftLayout->addWidget(symbol);
    leftLayout->addWidget(word);
    leftLayout->addStretch();

    auto *right = new QWidget;
    right->setToolTip(look.hoverText);
    right->setObjectName(QStringLiteral("batteryHealth"));
    right->setProperty("heart", heartIconName(look.heart));
    right->setProperty("heartColor", heartColor(look.color));
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setSpacing(0);
    auto *heart = new QLabel;
    heart->setObjectName(QStringLiteral("batteryHeart"));
    heart->setAlignment(Qt::AlignCenter);
    heart->setPixmap(shell::svgPixmap(heartIconName(look.heart), QSize(28, 28), heartColor(look.color), 3));
    rightLayout->addStretch();
    rightLayout->addWidget(heart);
    if (look.color == HeartColor::Yellow) {
        auto *below = new QLabel(look.hoverText);
        below->setObjectName(QStringLiteral("batteryHealthText"));
        below->setAlignment(Qt::AlignCenter);
        rightLayout->addWidget(below);
    }
    rightLayout->addStretch();

    row->addWidget(left, 1);
    row->addWidget(right, 1);
    // The name selectors keep the border off the labels inside. In the second rule "border: none"
    // must come first, since it would reset the right-hand divider.
    box->setStyleSheet(QStringLiteral("#batteryBox { border: 1px solid #101010; }"
                                      "#batteryName { border: none; border-right: 1px solid #101010; }"));
    m_layout->addWidget(box);
}

void BatteryPanel::showEmpty()
{
    clear();
    m_state = State::Empty;
    m_health.reset();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("batteryEmpty"));
    m_layout->addWidget(box);
}

void BatteryPanel::showError(const QString &text)
{
    clear();
    m_state = State::Error;
    m_health.reset();
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("batteryError"));
    label->setWordWrap(true);
    m_layout->addWidget(label);
}

} // namespace screens
