#pragma once

#include <QLabel>

namespace shell {

// A word-wrapped label that lays its text out once per question. While a page is built, a
// layout asks a wrapped label its sizes dozens of times (every polish forgets QLabel's own
// answers), and QLabel shapes the whole text again for each.
class WrappedLabel : public QLabel {
public:
    explicit WrappedLabel(const QString &text, QWidget *parent = nullptr);

    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

private:
    // Forgets every answer when the text, font or margins differ from the ones they were for.
    void startOverIfChanged() const;

    struct Answer {
        int width;
        int height;
    };
    static constexpr int kRemembered = 4;
    mutable Answer m_answers[kRemembered] {};
    mutable int m_next = 0;
    mutable QSize m_minimumSizeHint;
    mutable QSize m_sizeHint;
    mutable QString m_answeredText;
    mutable QFont m_answeredFont;
    mutable QMargins m_answeredMargins;
};

} // namespace shell
