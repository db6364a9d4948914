#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QPushButton;

namespace shell {

// A titled dialog with a text and a row of buttons; the text scrolls within a height of
// 400. Any button closes the dialog, then reports which one it was. The last button is the
// main one and the default: Enter presses it. Opened window-modal
// without blocking, so the page's own steps go on in the event loop.
class MessageDialog : public QDialog {
    Q_OBJECT
public:
    enum class Text { Plain, Selectable };

    MessageDialog(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons,
        Text textMode = Text::Plain);

    // Opens a dialog that deletes itself once closed.
    static MessageDialog *show(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons,
        std::function<void(const QString &button)> onButton = {}, Text textMode = Text::Plain);

    QString text() const;
    QStringList buttonTexts() const { return m_buttons; }
    QPushButton *defaultButton() const { return m_default; }
    // Presses the button with this text, as a click does.
    void press(const QString &button);

signals:
    void buttonPressed(const QString &button);

private:
    QLabel *m_text;
    QStringList m_buttons;
    QPushButton *m_default = nullptr;
};

} // namespace shell
