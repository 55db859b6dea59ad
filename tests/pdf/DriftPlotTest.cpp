#include "pdf/DriftPlot.h"

#include "support/PdfFiles.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace varne {
namespace {

using assessment::Verdict;

DriftPoint point(int day, double measured, Verdict verdict, std::vector<DriftRule> rules) {
    DriftPoint p;
    p.time = TestTime{2026, 11, day, 10, 0, 0};
    p.measured = measured;
    p.verdict = verdict;
    p.rules = std::move(rules);
    return p;
}

// How many pixels of the band's colour the plot has between two heights of the image.
int bandPixels(const QImage& image, int top, int bottom) {
    const QRgb band = DriftPlotColours::paper().band.rgb();
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixel(x, y) == band ? 1 : 0;
        }
    }
    return count;
}

QImage drawn(const DriftSeries& series) {
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QFont font;
    font.setPixelSize(10);
    DrawDriftPlot(painter, QRectF(0, 0, 600, 400), series, font, 1.0);
    return image;
}

// Two rules check one quantity of every test: each rule's band is drawn over its tests, not
// only the last rule's.
TEST(DriftPlotTest, EachRuleOfATestHasItsBand) {
    const DriftRule low{{}, 0.0, 10.0, {}, {}};
    const DriftRule high{{}, 90.0, 100.0, {}, {}};
    DriftSeries series{"Plant/Relay", "Pick up", "A", {}};
    for (int day = 1; day <= 3; ++day) {
        series.points.push_back(point(day, 50, Verdict::Fail, {low, high}));
    }
    const QImage image = drawn(series);
    // The value axis runs from about -8 at the bottom to about 108 at the top.
    EXPECT_GT(bandPixels(image, 40, 120), 1000) << "the band of 90 .. 100";
    EXPECT_GT(bandPixels(image, 280, 360), 1000) << "the band of 0 .. 10";
    EXPECT_EQ(DriftCaption(series), "Pick up (A), Plant/Relay: 3 tests, 3 failed");
}

// A rule of absurd numbers (a tolerance of 1e306 %) still makes a PDF that reads.
TEST(DriftPlotTest, AbsurdLimitsStillMakeAReadablePdf) {
    const DriftRule absurd{25.0, -2.5e305, 2.5e305, {}, {}};
    DriftSeries series{"Plant/Relay", "Pick up", "A", {}};
    for (int day = 1; day <= 3; ++day) {
        series.points.push_back(point(day, 10.0 * day, Verdict::Pass, {absurd}));
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("drift.pdf");
    {
        QPdfWriter writer(file);
        writer.setResolution(1200);
        QPainter painter(&writer);
        QFont font;
        font.setPointSizeF(7);
        DrawDriftPlot(painter, QRectF(100, 100, 8000, 4000), series, font, 1200 / 72.0);
    }
    const QString text = test::pdfText(file);
    EXPECT_TRUE(text.contains("Pick up (A)")) << text.toStdString();
    EXPECT_TRUE(text.contains("tolerance band"))
        << "the legend under the plot: " << text.toStdString();
}

} // namespace
} // namespace varne
