/*
 * Places pages in a row, shifted by one fractional position. The animation writes the "position"
 * property, so each step runs through setPosition(), which moves the pages and then signals.
 */
#include "slide_pager.h"

#include <QPropertyAnimation>
#include <algorithm>
#include <cmath>

namespace screens {

SlidePager::SlidePager(QWidget *parent)
    : QWidget(parent)
    , m_slide(new QPropertyAnimation(this, "position", this))
{
    setObjectName(QStringLiteral("pager"));
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::InOutCubic);
}

void SlidePager::addPage(QWidget *page)
{
    page->setParent(this);
    m_pages.append(page);
    page->show();
    placePages();
}

void SlidePager::setPosition(double position)
{
    if (position == m_position)
        return;
    m_position = position;
    placePages();
    emit positionChanged(position);
}

void SlidePager::nextPage()
{
    // Counts from the nearest page, even in mid-slide: from 1.6 the next is 3.
    animateToPage(int(std::lround(m_position)) + 1);
}

void SlidePager::previousPage()
{
    animateToPage(int(std::lround(m_position)) - 1);
}

void SlidePager::animateToPage(int index)
{
    // The inner maximum keeps the range valid when there are no pages.
    const int target = std::clamp(index, 0, std::max(0, count() - 1));
    m_slide->stop();
    m_slide->setStartValue(m_position);
    m_slide->setEndValue(double(target));
    m_slide->start();
}

bool SlidePager::isSliding() const
{
    return m_slide->state() == QAbstractAnimation::Running;
}

void SlidePager::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePages();
}

void SlidePager::placePages()
{
    for (int i = 0; i < count(); ++i) {
        // At width 400 and position 0.25, page 0 starts at -100 and page 1 at 300.
        const int left = int(std::lround((i - m_position) * width()));
        m_pages[i]->setGeometry(left, 0, width(), height());
    }
}

} // namespace screens
