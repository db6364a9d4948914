/*
 * Remembers QLabel's answers to a layout's size questions: the three overrides first drop whatever
 * a change of text, font or margins made stale, then ask QLabel only for what is not remembered
 * yet.
 */
#include "wrapped_label.h"

namespace shell {

WrappedLabel::WrappedLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setWordWrap(true);
}

void WrappedLabel::startOverIfChanged() const
{
    if (m_answeredText == text() && m_answeredFont == font() && m_answeredMargins == contentsMargins())
        return;
    for (Answer &answer : m_answers)
        answer = {};
    m_minimumSizeHint = {};
    m_sizeHint = {};
    m_answeredText = text();
    m_answeredFont = font();
    m_answeredMargins = contentsMargins();
}

int WrappedLabel::heightForWidth(int width) const
{
    startOverIfChanged();
    for (const Answer &answer : m_answers) {
        // An unused slot is { 0, 0 }, so a height of 0 never counts as remembered and is asked
        // again.
        if (answer.width == width && answer.height != 0)
            return answer.height;
    }
    const int height = QLabel::heightForWidth(width);
    m_answers[m_next] = { width, height };
    // A fifth width takes the place of the oldest of the four.
    m_next = (m_next + 1) % kRemembered;
    return height;
}

QSize WrappedLabel::minimumSizeHint() const
{
    startOverIfChanged();
    if (!m_minimumSizeHint.isValid())
        m_minimumSizeHint = QLabel::minimumSizeHint();
    return m_minimumSizeHint;
}

QSize WrappedLabel::sizeHint() const
{
    startOverIfChanged();
    if (!m_sizeHint.isValid())
        m_sizeHint = QLabel::sizeHint();
    return m_sizeHint;
}

} // namespace shell
