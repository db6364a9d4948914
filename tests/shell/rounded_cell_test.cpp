/*
 * Sets up a vertical scroll bar with the slim style for several ranges and values, then asks the
 * style where the handle lies and what a click at a given point hits. The bar is never shown: the
 * geometry comes from a style option filled with the bar's own state.
 */
#include "qt_test_app.h"
#include "shell/rounded_cell.h"

#include <QScrollBar>
#include <QStyleOptionSlider>
#include <gtest/gtest.h>

namespace {

struct BarCase {
    const char *what;
    int maximum;
    int pageStep;
    int value;
    int height;
};

} // namespace

TEST(SlimScrollBar, HandleFollowsTheValueInsideTheWholeBar)
{
    testApp();
    // A handle in proportion to the page would take 50 / (100 + 50) of 90 px, which is 30. For the
    // long content the same sum gives less than a tenth of a pixel, so there the lower limit of 12
    // decides.
    const BarCase cases[] = {
        { "at the top", 100, 50, 0, 90 },
        { "half way", 100, 50, 50, 90 },
        { "at the end", 100, 50, 100, 90 },
        { "long content: the shortest handle", 10000, 10, 5000, 90 },
        { "nothing to scroll", 0, 10, 0, 90 },
    };
    for (const BarCase &c : cases) {
        SCOPED_TRACE(c.what);
        QScrollBar bar(Qt::Vertical);
        bar.setStyle(shell::SlimScrollBarStyle::instance());
        bar.setRange(0, c.maximum);
        bar.setPageStep(c.pageStep);
        bar.setValue(c.value);
        bar.resize(bar.sizeHint().width(), c.height);
        EXPECT_EQ(bar.sizeHint().width(), 5);

        QStyleOptionSlider option;
        // Filled field by field because QScrollBar's own initStyleOption is protected.
        option.initFrom(&bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.pageStep = bar.pageStep();
        option.sliderPosition = bar.sliderPosition();
        option.sliderValue = bar.value();
        QStyle *style = bar.style();
        const QRect handle = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
        ASSERT_TRUE(bar.rect().contains(handle));
        EXPECT_GE(handle.height(), 12);
        if (c.maximum == 0) {
            EXPECT_EQ(handle, bar.rect());
        }
        if (c.value == 0) {
            EXPECT_EQ(handle.top(), 0);
        }
        if (c.value == c.maximum) {
            // QRect's bottom() is top + height - 1, so 89 for a bar 90 px high.
            EXPECT_EQ(handle.bottom(), bar.rect().bottom());
        }
        // No arrow buttons: a click above or below the handle pages, on it drags.
        EXPECT_TRUE(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, &bar).isEmpty());
        EXPECT_EQ(style->hitTestComplexControl(QStyle::CC_ScrollBar, &option, handle.center(), &bar),
            QStyle::SC_ScrollBarSlider);
        // With the handle at this end no groove is left to click, so there is nothing to page.
        if (handle.bottom() < bar.rect().bottom()) {
            EXPECT_EQ(style->hitTestComplexControl(QStyle::CC_ScrollBar, &option, QPoint(2, bar.rect().bottom()), &bar),
                QStyle::SC_ScrollBarAddPage);
        }
        if (handle.top() > 0) {
            EXPECT_EQ(style->hitTestComplexControl(QStyle::CC_ScrollBar, &option, QPoint(2, 0), &bar),
                QStyle::SC_ScrollBarSubPage);
        }
    }
}
