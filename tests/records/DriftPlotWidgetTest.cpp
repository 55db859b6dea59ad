#include "records/DriftPlotDock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <gtest/gtest.h>

namespace varne {
namespace {

// A relay's pick-up measured once a day: every tenth test failed.
DriftSeries DailySeries(int tests) {
    DriftSeries series{"North/Bay 1/Relay", "Pick up", "A"};
    for (int day = 0; day < tests; ++day) {
        DriftPoint point;
        point.time = TestTime{2000 + day / 360, 1 + day / 30 % 12, 1 + day % 30, 9, 30};
        point.measured = 1.0 + 0.01 * (day % 17);
        point.verdict = day % 10 == 9 ? assessment::Verdict::Fail : assessment::Verdict::Pass;
        point.rules = {DriftRule{1.05, 0.95, 1.15}};
        point.test = "test" + std::to_string(day);
        series.points.push_back(point);
    }
    return series;
}

bool DrawnWithin(records::DriftPlotWidget& plot, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (plot.drawing() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return !plot.drawing();
}

// A few points are drawn as the plot is painted; tens of thousands are drawn off the window's
// thread, and a series replaced meanwhile never shows the earlier one's marks.
TEST(DriftPlotWidgetTest, ALargeSeriesIsDrawnOffTheWindowsThread) {
    records::DriftPlotWidget plot;
    plot.resize(600, 300);
    plot.setSeries(DailySeries(17));
    plot.show();
    plot.grab();
    EXPECT_FALSE(plot.drawing());
    EXPECT_EQ(plot.pointPositions().size(), 17u);

    plot.setSeries(DailySeries(30000));
    plot.grab();
    EXPECT_TRUE(plot.drawing());
    EXPECT_TRUE(plot.pointPositions().empty()) << "no marks until drawn";
    plot.setSeries(DailySeries(20000));
    plot.grab();
    ASSERT_TRUE(DrawnWithin(plot, 30000));
    ASSERT_EQ(plot.pointPositions().size(), 20000u);
    const QPointF last = plot.pointPositions().back();
    EXPECT_EQ(plot.pointAt(last), 19999u);
    // Drawn: more than the plain background shows.
    const QImage shown = plot.grab().toImage();
    const QRgb background = shown.pixel(1, 1);
    int other = 0;
    for (int y = 0; y < shown.height(); y += 3) {
        for (int x = 0; x < shown.width(); x += 3) {
            other += shown.pixel(x, y) != background ? 1 : 0;
        }
    }
    EXPECT_GT(other, 500);
    EXPECT_FALSE(plot.drawing()) << "a drawing is kept for its size";
}

} // namespace
} // namespace varne
