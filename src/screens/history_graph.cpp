/*
 * Draws one drive's health and temperature over time on a shared time axis with two separate
 * vertical scales. setData replaces the data and requests a repaint; paintEvent then derives all
 * positions anew from the data and the current widget size. The public point methods use the same
 * calculations as the painting, so they report where things are drawn.
 */
#include "history_graph.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace screens {

HistoryGraph::HistoryGraph(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("historyGraph"));
    setMinimumSize(240, 140);
}

void HistoryGraph::setData(HistoryGraphData data)
{
    m_data = std::move(data);
    update();
}

QRectF HistoryGraph::plotRect() const
{
    // Room for the axis labels: health on the left, temperature on the right, dates below.
    return QRectF(40, 10, std::max(10, width() - 80), std::max(10, height() - 36));
}

qreal HistoryGraph::xOf(qint64 time) const
{
    const QRectF plot = plotRect();
    // At least 1, so equal ends do not divide by zero. With a range of 0 to 1000 and a plot 280
    // wide starting at 40, time 250 lands at 40 + 70 = 110.
    const qint64 span = std::max<qint64>(1, m_data.to - m_data.from);
    return plot.left() + plot.width() * static_cast<qreal>(time - m_data.from) / static_cast<qreal>(span);
}

int HistoryGraph::temperatureTop() const
{
    int highest = 60;
    for (const history::GraphPoint &point : m_data.points) {
        // Integer division rounds up to the next ten: 61 becomes 70 / 10 * 10 = 70, while 70 gives
        // 79 / 10 * 10 and stays 70.
        if (point.temperature)
            highest = std::max(highest, (*point.temperature + 9) / 10 * 10);
    }
    return highest;
}

QList<QPointF> HistoryGraph::healthPoints() const
{
    const QRectF plot = plotRect();
    QList<QPointF> points;
    for (const history::GraphPoint &point : m_data.points) {
        // A point without a health reading is left out, so the line joins its neighbours straight
        // across the gap. Values are held within 0 to 100 to stay inside the plot.
        if (point.health)
            points.append(
                { xOf(point.time), plot.bottom() - plot.height() * std::clamp(*point.health, 0.0, 100.0) / 100 });
    }
    return points;
}

QList<QPointF> HistoryGraph::temperaturePoints() const
{
    const QRectF plot = plotRect();
    const qreal top = temperatureTop();
    QList<QPointF> points;
    for (const history::GraphPoint &point : m_data.points) {
        // The top is at least 60, so the division is sound; a reading below zero is drawn on the
        // bottom axis.
        if (point.temperature)
            points.append({ xOf(point.time),
                plot.bottom() - plot.height() * std::clamp<qreal>(*point.temperature, 0, top) / top });
    }
    return points;
}

QList<qreal> HistoryGraph::alertXs() const
{
    QList<qreal> xs;
    for (const qint64 time : m_data.alertTimes) {
        // Both ends count as inside; alerts beyond them would be drawn outside the plot.
        if (time >= m_data.from && time <= m_data.to)
            xs.append(xOf(time));
    }
    return xs;
}

void HistoryGraph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QRectF plot = plotRect();

    painter.setPen(QPen(kAxisColor, 1));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.drawLine(plot.bottomRight(), plot.topRight());
    const QFontMetrics metrics = painter.fontMetrics();
    painter.setPen(kHealthColor);
    for (const int health : { 0, 50, 100 }) {
        const qreal y = plot.bottom() - plot.height() * health / 100;
        painter.drawText(QRectF(0, y - 8, plot.left() - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
            QString::number(health) + QStringLiteral(" %"));
    }
    painter.setPen(kTemperatureColor);
    const int top = temperatureTop();
    for (const int degrees : { 0, top / 2, top }) {
        const qreal y = plot.bottom() - plot.height() * degrees / top;
        painter.drawText(QRectF(plot.right() + 4, y - 8, 40, 16), Qt::AlignLeft | Qt::AlignVCenter,
            QString::number(degrees) + QStringLiteral(" °C"));
    }
    painter.setPen(palette().color(QPalette::WindowText));
    // Ranges of up to two days show the time of day, since the dates alone could be the same at
    // both ends.
    const QString format = m_data.to - m_data.from <= 2LL * 24 * 3600 * 1000 ? QStringLiteral("d MMM hh:mm")
                                                                             : QStringLiteral("d MMM yyyy");
    const qreal labelTop = plot.bottom() + 4;
    painter.drawText(QRectF(plot.left(), labelTop, plot.width() / 2, metrics.height()), Qt::AlignLeft,
        QDateTime::fromMSecsSinceEpoch(m_data.from).toString(format));
    painter.drawText(QRectF(plot.center().x(), labelTop, plot.width() / 2, metrics.height()), Qt::AlignRight,
        QDateTime::fromMSecsSinceEpoch(m_data.to).toString(format));

    painter.setPen(QPen(kAlertColor, 1, Qt::DashLine));
    // Drawn at whole pixels and before antialiasing is switched on, which keeps the thin dashes
    // crisp. The curves come later and lie over them.
    for (const qreal x : alertXs())
        painter.drawLine(QPointF(qRound(x), plot.top()), QPointF(qRound(x), plot.bottom()));
    painter.setRenderHint(QPainter::Antialiasing);

    auto drawLine = [&painter](const QList<QPointF> &points, const QColor &color) {
        if (points.isEmpty())
            return;
        painter.setPen(QPen(color, 2));
        // A polyline needs two points to show a segment, so a single reading is drawn as a dot.
        if (points.size() == 1) {
            painter.setBrush(color);
            painter.drawEllipse(points.first(), 2.5, 2.5);
            painter.setBrush(Qt::NoBrush);
            return;
        }
        painter.drawPolyline(points.constData(), static_cast<int>(points.size()));
    };
    drawLine(temperaturePoints(), kTemperatureColor);
    // Health is drawn last and stays on top where the curves cross.
    drawLine(healthPoints(), kHealthColor);
}

} // namespace screens
