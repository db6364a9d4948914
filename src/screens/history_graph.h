#pragma once

#include "history/history_store.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

namespace screens {

// What the graph draws: downsampled points of one drive between `from` and `to` (ms since
// epoch) and the times of its alerts.
struct HistoryGraphData {
    QList<history::GraphPoint> points;
    QList<qint64> alertTimes;
    qint64 from = 0;
    qint64 to = 0;
};

// Health (left axis, 0 to 100 %) and temperature (right axis, °C) over time, the alerts as
// red marks, in the window's dark colours.
class HistoryGraph : public QWidget {
    Q_OBJECT
public:
    static inline const QColor kHealthColor { 0x4c, 0xaf, 0x50 };
    static inline const QColor kTemperatureColor { 0xff, 0x98, 0x00 };
    static inline const QColor kAlertColor { 0xf4, 0x43, 0x36 };
    static inline const QColor kAxisColor { 0x9e, 0x9e, 0x9e };

    explicit HistoryGraph(QWidget *parent = nullptr);

    void setData(HistoryGraphData data);
    const HistoryGraphData &data() const { return m_data; }

    // Where the plot lies and where each point lands, for the current size.
    QRectF plotRect() const;
    QList<QPointF> healthPoints() const;
    QList<QPointF> temperaturePoints() const;
    QList<qreal> alertXs() const;
    // The temperature axis: from 0 to the highest reading rounded up to ten (at least 60).
    int temperatureTop() const;

    QSize sizeHint() const override { return { 360, 200 }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal xOf(qint64 time) const;

    HistoryGraphData m_data;
};

} // namespace screens
