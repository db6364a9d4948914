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

SnackBar *SnackBar::show(QWidget *window, const QString &message, const QString &action, std::function<void()> onAction)
{
    for (SnackBar *earlier : window->findChildren<SnackBar *>(QString(), Qt::FindDirectChildrenOnly))
        earlier->deleteLater();
    auto *bar = new SnackBar(window, message, action, std::move(onAction));
    bar->QFrame::show();
    bar->raise();
    return bar;
}

SnackBar::SnackBar(QWidget *window, const QString &message, const QString &action, std::function<void()> onAction)
    : QFrame(window)
    , m_message(message)
    , m_action(action)
    , m_onAction(std::move(onAction))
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
    QTimer::singleShot(kShownMs, this, &QObject::deleteLater);
}

void SnackBar::pressAction()
{
    hide();
    deleteLater();
    if (m_onAction)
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
