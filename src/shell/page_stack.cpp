/*
 * Keeps the pages in index order, 0 at the bottom and the last on top, and deletes removed ones
 * through the event loop.
 */
#include "page_stack.h"

namespace shell {

PageStack::PageStack(QWidget *parent)
    : QStackedWidget(parent)
{
}

void PageStack::push(QWidget *page)
{
    addWidget(page);
    setCurrentWidget(page);
}

void PageStack::pop()
{
    if (count() < 2)
        return;
    QWidget *page = widget(count() - 1);
    removeWidget(page);
    page->deleteLater();
    setCurrentIndex(count() - 1);
}

void PageStack::replaceTop(QWidget *page)
{
    QWidget *old = currentWidget();
    push(page);
    // Null when the stack was empty; then this is a plain push.
    if (old) {
        removeWidget(old);
        old->deleteLater();
    }
}

void PageStack::replaceAll(QWidget *page)
{
    push(page);
    while (count() > 1) {
        QWidget *old = widget(0);
        removeWidget(old);
        old->deleteLater();
    }
}

} // namespace shell
