#pragma once

#include <QColor>
#include <QFrame>
#include <QProxyStyle>

namespace shell {

// A frame drawn as a rounded, faintly lit cell. Painted, not style-sheeted: a style sheet
// gives every widget below it a rule cache, about a megabyte for a page of cards.
class RoundedCell : public QFrame {
public:
    explicit RoundedCell(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A slim vertical scroll bar for narrow cells: a 5 px rounded handle and no arrows. Set it
// with `QScrollBar::setStyle`; one instance serves every bar.
class SlimScrollBarStyle : public QProxyStyle {
public:
    static SlimScrollBarStyle *instance();

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
        const QWidget *widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
        const QWidget *widget) const override;

private:
    SlimScrollBarStyle();
};

} // namespace shell
