#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>
#include <functional>

class QTimer;

namespace shell {

// A short message with one action along the bottom of the window. It closes itself after
// a few seconds, when its action is pressed, or when `context` (what the action acts on,
// typically the page that showed it) goes away first: the action never outlives it.
class SnackBar : public QFrame {
    Q_OBJECT
public:
    static SnackBar *show(QWidget *window, const QString &message, const QString &action,
        std::function<void()> onAction, QObject *context = nullptr);

    QString message() const { return m_message; }
    QString action() const { return m_action; }
    void pressAction();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SnackBar(QWidget *window, const QString &message, const QString &action, std::function<void()> onAction,
        QObject *context);
    void placeAtBottom();
    void dismiss();

    QString m_message;
    QString m_action;
    std::function<void()> m_onAction;
    QPointer<QObject> m_context;
    bool m_dismissed = false;
};

} // namespace shell
