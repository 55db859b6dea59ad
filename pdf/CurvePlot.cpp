/*
 * Draws an excitation curve as a log-log vector plot with QPainter, and provides the axis and
 * label helpers it uses. DrawCurvePlot takes the smallest and largest current and voltage, widens
 * each pair to whole decades with LogAxis::covering, and sizes the plot area from label widths
 * measured through DecadeLabel. It then paints in layers, each over the last: background, grid,
 * frame, labels and titles, curve and markers, the optional knee, and the legend. Once past the
 * early return, every pen, brush, font and hint change sits between one save and its restore.
 */
#include "pdf/CurvePlot.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace varne {

namespace {

// Minor grid lines (2 .. 9 times a decade) only while they stay readable.
constexpr int kMostDecadesWithMinorLines = 6;
// At most this many labelled grid lines per axis; the others stay unlabelled.
constexpr int kMostLabels = 8;

// Decade exponent of a power of ten, kept exact where log10 rounds a hair off an integer.
double decadeOf(double value) {
    // The snap matters because covering floors and ceils the result: an exponent of 3.0000000001
    // for a high value would otherwise ceil to 4 and add an empty decade, and 2.9999999999 for a
    // low value would floor to 2.
    const double exponent = std::log10(value);
    const double nearest = std::round(exponent);
    return std::abs(exponent - nearest) < 1e-9 ? nearest : exponent;
}

int labelStep(int decades) {
    // Ceiling division by kMostLabels: 8 decades give step 1, 9 give 2, and 20 give 3, which
    // places labels at firstDecade, +3 … +18, seven in all. The max keeps the step at 1 or more,
    // so the label loops advance.
    return std::max(1, (decades + kMostLabels - 1) / kMostLabels);
}

void drawMarker(QPainter& painter, QPointF at, double radius) {
    painter.drawEllipse(at, radius, radius);
}

void drawDiamond(QPainter& painter, QPointF at, double radius) {
    painter.drawPolygon(QPolygonF{{at.x(), at.y() - radius},
                                  {at.x() + radius, at.y()},
                                  {at.x(), at.y() + radius},
                                  {at.x() - radius, at.y()}});
}

} // namespace

CurvePlotColours CurvePlotColours::paper() {
    // The values fill the members in declaration order: background, frame, decade, minor, label,
    // curve, knee.
    return {Qt::white,
            QColor(0x40, 0x40, 0x40),
            QColor(0xB4, 0xB9, 0xC0),
            QColor(0xE3, 0xE6, 0xEA),
            QColor(0x30, 0x30, 0x30),
            QColor(0x1F, 0x4E, 0x8C),
            QColor(0xC0, 0x39, 0x2B)};
}

LogAxis LogAxis::covering(double low, double high) {
    LogAxis axis;
    // Example: low 0.03 and high 250 give exponents of about −1.52 and 2.40, so the axis runs from
    // 10^−2 to 10^3, which is five decades.
    axis.firstDecade = static_cast<int>(std::floor(decadeOf(low)));
    axis.lastDecade = static_cast<int>(std::ceil(decadeOf(high)));
    // Equal bounds at an exact power, such as low = high = 100, give first = last = 2. Widening
    // last to 3 keeps decades() at one or more, so fraction never divides by zero.
    if (axis.lastDecade <= axis.firstDecade) {
        axis.lastDecade = axis.firstDecade + 1;
    }
    return axis;
}

double LogAxis::fraction(double value) const {
    // The mapping is linear in log10: 0.03 on the 10^−2 .. 10^3 axis gives (−1.52 + 2) / 5 ≈
    // 0.096. Values outside the decades give fractions below 0 or above 1.
    return (std::log10(value) - firstDecade) / decades();
}

std::string DecadeLabel(int exponent) {
    if (exponent < -4 || exponent > 5) {
        return "1e" + std::to_string(exponent);
    }
    if (exponent < 0) {
        // There are −exponent − 1 zeros between the point and the 1: −3 gives "0." + "00" + "1" =
        // "0.001", and −1 gives "0.1".
        return "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + "1";
    }
    return "1" + std::string(static_cast<std::size_t>(exponent), '0');
}

void DrawCurvePlot(QPainter& painter, const QRectF& frame, std::span<const CurveSample> samples,
                   const std::optional<KneePoint>& knee, const QFont& labelFont, double pt,
                   const CurvePlotColours& colours) {
    if (samples.size() < 2) {
        return;
    }
    // The current range and the voltage range are found independently, so their minima may come
    // from different samples.
    const auto [minCurrent, maxCurrent] = std::minmax_element(
        samples.begin(), samples.end(),
        [](const CurveSample& a, const CurveSample& b) { return a.current < b.current; });
    const auto [minVoltage, maxVoltage] = std::minmax_element(
        samples.begin(), samples.end(),
        [](const CurveSample& a, const CurveSample& b) { return a.voltage < b.voltage; });
    const LogAxis xAxis = LogAxis::covering(minCurrent->current, maxCurrent->current);
    const LogAxis yAxis = LogAxis::covering(minVoltage->voltage, maxVoltage->voltage);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(labelFont);
    const QFontMetricsF metrics(labelFont, painter.device());
    double widestLabel = 0;
    // Every decade's label is measured, not only the ones labelStep keeps, so the left margin fits
    // whichever label is drawn.
    for (int k = yAxis.firstDecade; k <= yAxis.lastDecade; ++k) {
        widestLabel = std::max(widestLabel,
                               metrics.horizontalAdvance(QString::fromStdString(DecadeLabel(k))));
    }
    // Beyond the margins for the titles and labels, the area leaves two digit widths free on its
    // right. That is room for half of a label up to four digits wide, centred on the last x grid
    // line.
    const double line = metrics.height();
    // Room for the vertical axis title above, the tick labels left and below, the
    // horizontal axis title at the bottom.
    const QRectF area(frame.left() + widestLabel + 6 * pt, frame.top() + line + 4 * pt,
                      frame.width() - widestLabel - 6 * pt - metrics.horizontalAdvance("0") * 2,
                      frame.height() - 3 * line - 8 * pt);
    // Painter y grows downward, so the vertical fraction is measured up from the bottom: 0 lands
    // on area.bottom() and 1 on area.top().
    const auto toPoint = [&](double current, double voltage) {
        return QPointF(area.left() + area.width() * xAxis.fraction(current),
                       area.bottom() - area.height() * yAxis.fraction(voltage));
    };

    // Grid: decades and, where there is room, their multiples.
    const auto drawGrid = [&](const LogAxis& axis, bool horizontal) {
        for (int k = axis.firstDecade; k <= axis.lastDecade; ++k) {
            const double decade = std::pow(10.0, k);
            const bool minor = axis.decades() <= kMostDecadesWithMinorLines;
            // m runs from 1 to 9 in each decade but stops at 1 on the last, whose multiples would
            // lie past the area. On 10^0 .. 10^2 this draws 1..9, 10..90 and 100. m = 1 is the
            // decade line, drawn heavier.
            for (int m = 1; m <= (k < axis.lastDecade && minor ? 9 : 1); ++m) {
                painter.setPen(
                    QPen(m == 1 ? colours.decade : colours.minor, (m == 1 ? 0.5 : 0.3) * pt));
                const double f = axis.fraction(m * decade);
                if (horizontal) {
                    const double y = area.bottom() - area.height() * f;
                    painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
                } else {
                    const double x = area.left() + area.width() * f;
                    painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
                }
            }
        }
    };
    // Background first, then both grids, then the frame with no brush, so the outline lies over
    // the grid ends and the area is not refilled.
    painter.fillRect(area, colours.background);
    drawGrid(xAxis, false);
    drawGrid(yAxis, true);
    painter.setPen(QPen(colours.frame, 0.6 * pt));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);

    // Decade labels and axis titles.
    painter.setPen(colours.label);
    const int yStep = labelStep(yAxis.decades());
    // Labels start at firstDecade and step by yStep, so the top decade gets a label only when
    // decades() is a multiple of the step.
    for (int k = yAxis.firstDecade; k <= yAxis.lastDecade; k += yStep) {
        const QString label = QString::fromStdString(DecadeLabel(k));
        const double y = area.bottom() - area.height() * yAxis.fraction(std::pow(10.0, k));
        // The label is right-aligned 4 pt left of the area. Lowering the baseline by half the cap
        // height centres the digits on the grid line.
        painter.drawText(QPointF(area.left() - 4 * pt - metrics.horizontalAdvance(label),
                                 y + metrics.capHeight() / 2),
                         label);
    }
    const int xStep = labelStep(xAxis.decades());
    for (int k = xAxis.firstDecade; k <= xAxis.lastDecade; k += xStep) {
        const QString label = QString::fromStdString(DecadeLabel(k));
        const double x = area.left() + area.width() * xAxis.fraction(std::pow(10.0, k));
        painter.drawText(QPointF(x - metrics.horizontalAdvance(label) / 2,
                                 area.bottom() + 4 * pt + metrics.ascent()),
                         label);
    }
    painter.drawText(QPointF(area.left() - 4 * pt - widestLabel, area.top() - 4 * pt),
                     QStringLiteral("Voltage (V)"));
    const QString xTitle = QStringLiteral("Exciting current (A)");
    // The axis title sits one line plus 5 pt below the area, under the row of x labels.
    painter.drawText(QPointF(area.center().x() - metrics.horizontalAdvance(xTitle) / 2,
                             area.bottom() + 5 * pt + line + metrics.ascent()),
                     xTitle);

    // The measured curve.
    QPolygonF curve;
    for (const CurveSample& s : samples) {
        curve << toPoint(s.current, s.voltage);
    }
    painter.setPen(QPen(colours.curve, 1.1 * pt, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(curve);
    // Markers are filled with the background and drawn after the polyline, so they hide the line
    // inside each circle and read as hollow.
    painter.setBrush(colours.background);
    painter.setPen(QPen(colours.curve, 0.8 * pt));
    for (const QPointF& at : curve) {
        drawMarker(painter, at, 1.8 * pt);
    }

    // The knee point, with dashed guides to both axes.
    if (knee) {
        const QPointF at = toPoint(knee->current, knee->voltage);
        QPen guide(colours.knee, 0.6 * pt, Qt::DashLine);
        painter.setPen(guide);
        // The dashed guides run to the left and bottom edges, and the diamond drawn after them
        // covers their meeting point.
        painter.drawLine(at, QPointF(area.left(), at.y()));
        painter.drawLine(at, QPointF(at.x(), area.bottom()));
        painter.setPen(QPen(colours.knee, 0.8 * pt));
        painter.setBrush(colours.knee);
        drawDiamond(painter, at, 3.2 * pt);
    }

    // Legend in the lower right corner, where an excitation curve never runs.
    const QString measured = QStringLiteral("measured");
    const QString kneeText = QStringLiteral("knee point");
    const double legendWidth =
        std::max(metrics.horizontalAdvance(measured), metrics.horizontalAdvance(kneeText)) +
        16 * pt;
    // The box ends 4 pt inside the area's right and bottom edges. Its top is 2 lines + 8 pt above
    // the bottom and its height 2 lines + 4 pt; 16 pt of its width holds the mark column and
    // padding.
    const QRectF legend(area.right() - legendWidth - 4 * pt, area.bottom() - 2 * line - 8 * pt,
                        legendWidth, 2 * line + 4 * pt);
    painter.setPen(QPen(colours.decade, 0.4 * pt));
    painter.setBrush(colours.background);
    painter.drawRect(legend);
    const QPointF firstMark(legend.left() + 6 * pt, legend.top() + 2 * pt + line / 2);
    painter.setPen(QPen(colours.curve, 0.8 * pt));
    // The brush is still the background set for the box, so this circle is hollow like the curve's
    // markers.
    drawMarker(painter, firstMark, 1.8 * pt);
    const QPointF secondMark(firstMark.x(), firstMark.y() + line);
    painter.setPen(QPen(colours.knee, 0.8 * pt));
    painter.setBrush(colours.knee);
    drawDiamond(painter, secondMark, 3.2 * pt);
    painter.setPen(colours.label);
    painter.drawText(QPointF(firstMark.x() + 6 * pt, firstMark.y() + metrics.capHeight() / 2),
                     measured);
    painter.drawText(QPointF(secondMark.x() + 6 * pt, secondMark.y() + metrics.capHeight() / 2),
                     kneeText);
    // Restores the caller's pen, brush, font and antialiasing hint.
    painter.restore();
}

} // namespace varne
