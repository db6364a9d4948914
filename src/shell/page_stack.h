#pragma once

#include <QStackedWidget>

namespace shell {

// The pages of the window, each opened on top of the page beneath and closed back to it.
// A page removed from the stack is deleted.
class PageStack : public QStackedWidget {
    Q_OBJECT
public:
    explicit PageStack(QWidget *parent = nullptr);

    void push(QWidget *page);
    // Closes the top page; the bottom page stays, as there is nothing to go back to.
    void pop();
    // Closes the top page and opens `page` in its place.
    void replaceTop(QWidget *page);
    // Closes every page and opens `page` as the only one.
    void replaceAll(QWidget *page);
    QWidget *top() const { return currentWidget(); }
};

} // namespace shell
