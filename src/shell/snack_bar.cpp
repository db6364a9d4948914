#include "snack_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace shell {

namespace {
constexpr int kShownMs = 4000;
constexpr int kMargin = 8;
} // namespace

SnackBar *SnackBar::show(
    QWidget *window, const QString &message, const QString &action, std::function<void()> onAction, QObject *context)
{
    // An action that acts on something must say what, so it can close with it.
    Q_ASSERT(!onAction || context);
    for (SnackBar *earlier : window->findChildren<SnackBar *>(QString(), Qt::FindDirectChildrenOnly))
        earlier->dismiss();
    auto *bar = new SnackBar(window, message, action, std::move(onAction), context);
    bar->QFrame::show();
    bar->raise();
    return bar;
}

SnackBar::SnackBar(
    QWidget *window, const QString &message, const QString &action, std::function<void()> onAction, QObject *context)
    : QFrame(window)
    , m_message(message)
    , m_action(action)
    , m_onAction(std::move(onAction))
    , m_context(context)
{
    setObjectName(QStringLiteral("snackBar"));
    setStyleSheet(QStringLiteral("#snackBar { background: #323232; border-radius: 4px; }"
                                 "#snackBar QLabel { color: white; }"
                                 "#snackBar QPushButton { color: #2bb8a6; font-weight: bold; border: none;"
                                 " padding: 4px 6px; }"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 6, 6);
    auto *text = new QLabel(message);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    auto *button = new QPushButton(action);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, &SnackBar::pressAction);
    layout->addWidget(button);
    window->installEventFilter(this);
    placeAtBottom();
    QTimer::singleShot(kShownMs, this, &SnackBar::dismiss);
    if (context && context != window)
        connect(context, &QObject::destroyed, this, &SnackBar::dismiss);
}

void SnackBar::dismiss()
{
    m_dismissed = true;
    hide();
    deleteLater();
}

void SnackBar::pressAction()
{
    if (m_dismissed)
        return; // a second press, or one after the bar's context went
    dismiss();
    // The context may be on its way out (removed, its deletion queued): it is still whole
    // until the event loop runs, and the action runs now.
    if (m_onAction && m_context)
        m_onAction();
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        placeAtBottom();
    return QFrame::eventFilter(watched, event);
}

void SnackBar::placeAtBottom()
{
    auto *window = parentWidget();
    const int width = window->width() - 2 * kMargin;
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry(kMargin, window->height() - height - kMargin, width, height);
}

} // namespace shell
