#pragma once

#include <QList>
#include <QWidget>

class QPropertyAnimation;

namespace screens {

// Pages side by side, one in view at a time, that slide sideways to the page asked for.
// The position counts pages from the first (0) and is fractional while a slide runs.
class SlidePager : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double position READ position WRITE setPosition NOTIFY positionChanged)
public:
    static constexpr int kSlideMs = 400;

    explicit SlidePager(QWidget *parent = nullptr);

    void addPage(QWidget *page);
    int count() const { return int(m_pages.size()); }
    QWidget *page(int index) const { return m_pages.value(index); }

    double position() const { return m_position; }
    void setPosition(double position);

    // The page after (or before) the nearest one, no further than the first and last pages.
    void nextPage();
    void previousPage();
    void animateToPage(int index);

    bool isSliding() const;
    QPropertyAnimation *slide() const { return m_slide; }

signals:
    void positionChanged(double position);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placePages();

    QList<QWidget *> m_pages;
    double m_position = 0;
    QPropertyAnimation *m_slide;
};

} // namespace screens
