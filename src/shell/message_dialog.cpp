/*
 * Builds a message dialog from a heading, a scrolling text and a row of buttons, and reports the
 * button chosen. A click runs press with the button's label, which closes the dialog and then
 * emits buttonPressed. The label is all a listener gets, so buttons that must be told apart need
 * different texts. Leaving by Escape goes through QDialog's reject and emits no buttonPressed.
 */
#include "message_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace shell {

MessageDialog::MessageDialog(
    QWidget *parent, const QString &title, const QString &text, const QStringList &buttons, Text textMode)
    : QDialog(parent)
    , m_text(new QLabel(text))
    , m_buttons(buttons)
{
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(300);
    auto *layout = new QVBoxLayout(this);

    auto *heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    heading->setFont(headingFont);
    heading->setWordWrap(true);
    layout->addWidget(heading);

    m_text->setObjectName(QStringLiteral("dialogText"));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (textMode == Text::Selectable)
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto *scroll = new QScrollArea;
    scroll->setWidget(m_text);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(400);
    layout->addWidget(scroll);

    auto *row = new QHBoxLayout;
    row->addStretch();
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const QString &label = buttons[i];
        auto *button = new QPushButton(label);
        button->setFlat(true);
        // Buttons in a dialog are auto-default otherwise, and one with the focus would take Enter
        // from the last button.
        button->setAutoDefault(false);
        // Captures a copy of the label: the reference points into the caller's list, which may be
        // gone by the click.
        connect(button, &QPushButton::clicked, this, [this, label] { press(label); });
        row->addWidget(button);
        // The last button is the one that goes on ("OK" after "Cancel"): Enter presses it.
        if (i == buttons.size() - 1) {
            button->setDefault(true);
            m_default = button;
        }
    }
    layout->addLayout(row);
}

MessageDialog *MessageDialog::show(QWidget *parent, const QString &title, const QString &text,
    const QStringList &buttons, std::function<void(const QString &)> onButton, Text textMode)
{
    auto *dialog = new MessageDialog(parent, title, text, buttons, textMode);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // With the parent as context, the callback is dropped when the parent is destroyed; a callback
    // therefore needs a non-null parent.
    if (onButton)
        connect(dialog, &MessageDialog::buttonPressed, parent, std::move(onButton));
    dialog->open();
    return dialog;
}

QString MessageDialog::text() const
{
    return m_text->text();
}

void MessageDialog::press(const QString &button)
{
    // WA_DeleteOnClose deletes through the event loop, so the dialog still exists for the emit
    // after it.
    accept();
    emit buttonPressed(button);
}

} // namespace shell
