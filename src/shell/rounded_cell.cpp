/*
 * Paints a rounded cell and a slim scroll bar. The scroll bar style wraps Fusion and changes
 * scroll bars alone: subControlRect works out the handle and the stretches beside it, and
 * drawComplexControl paints that same handle, so what is seen and what takes the mouse agree.
 * Other controls pass through to Fusion.
 */
#include "rounded_cell.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <algorithm>

namespace shell {

namespace {

constexpr int kSlimWidth = 5;
constexpr int kShortestHandle = 12;

} // namespace

RoundedCell::RoundedCell(QWidget *parent)
    : QFrame(parent)
{
    // Keeps the children clear of the 1 px border.
    setContentsMargins(1, 1, 1, 1);
}

void RoundedCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x5a, 0x5a, 0x5a), 1));
    painter.setBrush(QColor(255, 255, 255, 14));
    // A pen 1 px wide straddles its path; the half-pixel inset puts the line on whole pixels and
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

// The first call must come after the QApplication exists, as that becomes the parent.
SlimScrollBarStyle *SlimScrollBarStyle::instance()
{
    // Owned by the application, so it goes before the widgets' style does.
    static SlimScrollBarStyle *style = [] {
        auto *made = new SlimScrollBarStyle;
        made->setParent(qApp);
        return made;
    }();
    return style;
}

// The proxy style takes ownership of the Fusion style.
SlimScrollBarStyle::SlimScrollBarStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

int SlimScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (metric == PM_ScrollBarExtent)
        return kSlimWidth;
    if (metric == PM_ScrollBarSliderMin)
        return kShortestHandle;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QRect SlimScrollBarStyle::subControlRect(
    ComplexControl control, const QStyleOptionComplex *option, SubControl subControl, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const QRect groove = bar->rect;
    const bool vertical = bar->orientation == Qt::Vertical;
    const int length = vertical ? groove.height() : groove.width();
    const int range = bar->maximum - bar->minimum;
    // The handle's share of the bar is the page's share of the content. A bar 100 long with range
    // 300 and page 100 gives 100 * 100 / 400 = 25; range 4900 gives 2, raised to 12. With no range
    // it fills the bar. The product is 64-bit so that it cannot overflow int.
    const int handle = range <= 0
        ? length
        : std::clamp(
            static_cast<int>(qint64(length) * bar->pageStep / (range + bar->pageStep)), kShortestHandle, length);
    // The handle travels over the length it leaves free: with 75 left, the maximum puts it at 75,
    // ending at 100.
    const int start = QStyle::sliderPositionFromValue(
        bar->minimum, bar->maximum, bar->sliderPosition, length - handle, bar->upsideDown);
    const QRect slider = vertical ? QRect(groove.x(), groove.y() + start, groove.width(), handle)
                                  : QRect(groove.x() + start, groove.y(), handle, groove.height());
    switch (subControl) {
    case SC_ScrollBarSlider:
        return slider;
    case SC_ScrollBarGroove:
        return groove;
    case SC_ScrollBarSubPage:
        // QRect's corners are inclusive, hence the 1 off; with the handle at the start this rect
        // is empty.
        return vertical ? QRect(groove.topLeft(), QPoint(groove.right(), slider.top() - 1))
                        : QRect(groove.topLeft(), QPoint(slider.left() - 1, groove.bottom()));
    case SC_ScrollBarAddPage:
        return vertical ? QRect(QPoint(groove.left(), slider.bottom() + 1), groove.bottomRight())
                        : QRect(QPoint(slider.right() + 1, groove.top()), groove.bottomRight());
    // Arrow buttons get an empty rect, so they take no space and no clicks.
    default:
        return {};
    }
}

void SlimScrollBarStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const
{
    if (control != CC_ScrollBar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0x7a, 0x7a, 0x7a));
    painter->drawRoundedRect(subControlRect(control, option, SC_ScrollBarSlider, widget), 2, 2);
    painter->restore();
}

} // namespace shell
