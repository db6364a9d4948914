/*
 * Draws a graph of known data into an image and checks it two ways: the positions the graph
 * reports are compared with its plot rectangle, and the pixels at those positions with its
 * colours. The data has to be set before the image is grabbed, since points and pixels must
 * describe the same state.
 */
#include "qt_test_app.h"
#include "screens/history_graph.h"
#include "shell/dark_theme.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace screens;

namespace {

// Whether a pixel of `color` lies within `radius` of `at`: antialiasing blends the edges.
bool colorNear(const QImage &image, QPointF at, const QColor &color, int radius = 2)
{
    // Scans a square of 2 * radius + 1 pixels a side, 25 pixels for radius 2; one exact match is
    // enough.
    for (int dx = -radius; dx <= radius; ++dx) {
        for (int dy = -radius; dy <= radius; ++dy) {
            const QPoint p(qRound(at.x()) + dx, qRound(at.y()) + dy);
            // A point on the image's border has neighbours outside it, so bounds are tested before
            // the pixel is read.
            if (image.rect().contains(p) && image.pixelColor(p) == color)
                return true;
        }
    }
    return false;
}

// The graph rendered offscreen once: its axes, its health and temperature points, the alert
// mark, on the window's dark background.
TEST(HistoryGraph, DrawsAxesPointsAndAlerts)
{
    QApplication &app = testApp();
    shell::applyDarkTheme(app);
    const qint64 hour = 3600 * 1000;
    HistoryGraphData data;
    data.from = 0;
    data.to = 10 * hour;
    // Eleven hourly points: health falls from 100 to 80, temperature rises from 35 to 45.
    for (int i = 0; i <= 10; ++i)
        data.points.append({ i * hour, 100.0 - i * 2, 35 + i });
    data.alertTimes = { 5 * hour };

    HistoryGraph graph;
    graph.resize(400, 220);
    graph.setData(data);
    const QImage image = graph.grab().toImage();

    const QRectF plot = graph.plotRect();
    // Ten pixels along from the corner, each sample lies on one axis alone.
    EXPECT_EQ(image.pixelColor(plot.bottomLeft().toPoint() + QPoint(10, 0)), HistoryGraph::kAxisColor);
    EXPECT_EQ(image.pixelColor(plot.topLeft().toPoint() + QPoint(0, 10)), HistoryGraph::kAxisColor);
    EXPECT_EQ(image.pixelColor(5, 5), graph.palette().color(QPalette::Window));
    EXPECT_LT(graph.palette().color(QPalette::Window).lightness(), 100) << "the dark style";

    const QList<QPointF> health = graph.healthPoints();
    ASSERT_EQ(health.size(), 11);
    EXPECT_DOUBLE_EQ(health.first().y(), plot.top());
    EXPECT_DOUBLE_EQ(health.first().x(), plot.left());
    EXPECT_DOUBLE_EQ(health.last().x(), plot.right());
    EXPECT_GT(health.last().y(), health.first().y()) << "falling health goes down";
    for (const QPointF &point : health)
        EXPECT_TRUE(colorNear(image, point, HistoryGraph::kHealthColor)) << point.x() << "," << point.y();

    const QList<QPointF> temperature = graph.temperaturePoints();
    ASSERT_EQ(temperature.size(), 11);
    EXPECT_EQ(graph.temperatureTop(), 60);
    EXPECT_TRUE(colorNear(image, temperature.at(3), HistoryGraph::kTemperatureColor));

    const QList<qreal> alerts = graph.alertXs();
    ASSERT_EQ(alerts.size(), 1);
    // 5 of 10 hours is half the range, hence the centre.
    EXPECT_DOUBLE_EQ(alerts.first(), plot.center().x());
    EXPECT_TRUE(colorNear(image, QPointF(alerts.first(), plot.top() + 3), HistoryGraph::kAlertColor, 3));
}

} // namespace
