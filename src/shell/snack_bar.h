#pragma once

#include <QFrame>
#include <QString>
#include <functional>

class QTimer;

namespace shell {

// A short message with one action along the bottom of the window. It closes itself after
// a few seconds or when its action is pressed.
class SnackBar : public QFrame {
    Q_OBJECT
public:
    static SnackBar *show(
        QWidget *window, const QString &message, const QString &action, std::function<void()> onAction);

    QString message() const { return m_message; }
    QString action() const { return m_action; }
    void pressAction();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SnackBar(QWidget *window, const QString &message, const QString &action, std::function<void()> onAction);
    void placeAtBottom();

    QString m_message;
    QString m_action;
    std::function<void()> m_onAction;
};

} // namespace shell
