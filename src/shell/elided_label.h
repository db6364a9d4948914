#pragma once

#include <QLabel>
#include <QString>

namespace shell {

// One line of text that fits the width it is given: a text too long for it ends in "…", and
// the whole text is the hover text then. It asks for no width of its own, so a long name
// never widens its cell nor needs a scroll bar. text() is always the whole text.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);

    // What is drawn at the present width.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateToolTip();
};

} // namespace shell
