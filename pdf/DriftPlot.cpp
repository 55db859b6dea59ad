/*
 * Draws one measured quantity across test dates, together with the limits that checked each test,
 * and provides its tick and caption helpers. DrawDriftPlot first scans the points for the day and
 * value ranges, including every finite limit, and notes which kinds of rule occur; those flags
 * later decide the legend's entries. It pads both ranges, picks value ticks with DriftTicks and
 * date ticks with dateTicks, and sizes the area from label widths. It then draws grid, clipped
 * bands, limit steps, the measured line and marks, frame, labels, title and legend, and returns
 * the mark centres.
 */
#include "pdf/DriftPlot.h"

#include "assessment/CheckNumbers.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>

namespace varne {

namespace {

using assessment::Verdict;

constexpr int kMostValueTicks = 6;
constexpr int kMostDateTicks = 5;

// The date of a day counted from 1970-01-01, as YYYY-MM-DD.
QString dateOfDay(double day) {
    using namespace std::chrono;
    // Flooring maps any fraction of a day to the day it falls in, for negative day counts as well.
    const year_month_day date{sys_days{days{static_cast<int>(std::floor(day))}}};
    return QString::asprintf("%04d-%02u-%02u", static_cast<int>(date.year()),
                             static_cast<unsigned>(date.month()),
                             static_cast<unsigned>(date.day()));
}

// Ticks of the date axis: whole days a day, a week, a month ... apart.
std::vector<double> dateTicks(double first, double last) {
    // The first step leaving at most kMostDateTicks intervals wins. A 40-day span gives 40, 20 and
    // 5.7 for steps 1, 2 and 7, then 2.9 for 14, so the step is 14. Spans too long for every step
    // keep the largest.
    const double steps[] = {1, 2, 7, 14, 30, 61, 91, 182, 365, 730, 1826, 3652};
    double step = steps[std::size(steps) - 1];
    for (const double s : steps) {
        if ((last - first) / s <= kMostDateTicks) {
            step = s;
            break;
        }
    }
    std::vector<double> ticks;
    // Ticks are multiples of the step counted from day 0, not from first: ceil(first / step) *
    // step is the first such multiple at or after first.
    for (double t = std::ceil(first / step) * step; t <= last; t += step) {
        ticks.push_back(t);
    }
    return ticks;
}

void drawCircle(QPainter& p, QPointF at, double r) {
    p.drawEllipse(at, r, r);
}

void drawDiamond(QPainter& p, QPointF at, double r) {
    p.drawPolygon(QPolygonF{
        {at.x(), at.y() - r}, {at.x() + r, at.y()}, {at.x(), at.y() + r}, {at.x() - r, at.y()}});
}

// A filled square with a cross in the background's colour: a fail, in colour or not.
void drawFailMark(QPainter& p, QPointF at, double r, const DriftPlotColours& colours, double pt) {
    // The cross, at 0.65 of the half-width, stays inside the square. Pen and brush are left
    // changed, so each caller sets its own before drawing.
    p.setPen(QPen(colours.frame, 0.6 * pt));
    p.setBrush(colours.fail);
    p.drawRect(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r));
    p.setPen(QPen(colours.background, 0.7 * pt));
    const double c = r * 0.65;
    p.drawLine(QPointF(at.x() - c, at.y() - c), QPointF(at.x() + c, at.y() + c));
    p.drawLine(QPointF(at.x() - c, at.y() + c), QPointF(at.x() + c, at.y() - c));
}

} // namespace

DriftPlotColours DriftPlotColours::paper() {
    // The values fill the members in declaration order: background, frame, grid, label, band,
    // nominal, measured, fail.
    return {Qt::white,
            QColor(0x40, 0x40, 0x40),
            QColor(0xE0, 0xE3, 0xE7),
            QColor(0x30, 0x30, 0x30),
            QColor(0xD9, 0xE6, 0xD3),
            QColor(0x3D, 0x6B, 0x2E),
            QColor(0x1F, 0x4E, 0x8C),
            QColor(0xC0, 0x39, 0x2B)};
}

std::vector<double> DriftTicks(double low, double high, int most) {
    std::vector<double> ticks;
    // The negated comparison also rejects NaN bounds, and the isfinite check rejects spans that
    // overflow.
    if (!(high > low) || most < 1 || !std::isfinite(high - low)) {
        return ticks;
    }
    // Example: low 0, high 23, most 6 gives rough 3.83 and power 1. Neither 1 nor 2 reaches 3.83,
    // so the step is 5 and the ticks are 0, 5, 10, 15, 20. A rough of 7.3 falls through to 10 ×
    // power.
    const double rough = (high - low) / most;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10 * power;
    for (const double m : {1.0, 2.0, 5.0}) {
        if (m * power >= rough) {
            step = m * power;
            break;
        }
    }
    // The relative 1e-12 keeps a tick equal to high despite rounding in k * step, and the 1e-300
    // does the same when high is 0.
    for (double k = std::ceil(low / step); k * step <= high * (1 + 1e-12) + 1e-300; ++k) {
        // ceil of a small negative quotient yields −0.0; writing 0.0 instead keeps a "-0" label
        // off the axis.
        ticks.push_back(std::abs(k) < 1e-9 ? 0.0 : k * step);
    }
    return ticks;
}

std::string DriftCaption(const DriftSeries& series) {
    // Counts tests, not rules: a point whose verdict is Fail counts once.
    const auto failed =
        std::count_if(series.points.begin(), series.points.end(),
                      [](const DriftPoint& p) { return p.verdict == Verdict::Fail; });
    std::string caption = series.quantity;
    if (!series.unit.empty()) {
        caption += " (" + series.unit + ")";
    }
    caption += ", " + series.asset + ": " + std::to_string(series.points.size()) + " tests";
    if (failed > 0) {
        caption += ", " + std::to_string(failed) + " failed";
    }
    return caption;
}

std::vector<QPointF> DrawDriftPlot(QPainter& painter, const QRectF& frame,
                                   const DriftSeries& series, const QFont& labelFont, double pt,
                                   const DriftPlotColours& colours) {
    const std::vector<DriftPoint>& points = series.points;
    // Returns before save, leaving the painter untouched.
    if (points.size() < 2) {
        return {};
    }
    // The ranges: every measured value and every limit drawn.
    double firstDay = DriftDay(points.front().time);
    double lastDay = firstDay;
    double low = points.front().measured;
    double high = low;
    bool band = false;
    bool nominal = false;
    bool limits = false;
    bool unchecked = false;
    // Absent or non-finite limits are skipped, so an infinite limit does not stretch the axis.
    const auto cover = [&](const std::optional<double>& v) {
        if (v && std::isfinite(*v)) {
            low = std::min(low, *v);
            high = std::max(high, *v);
        }
    };
    for (const DriftPoint& p : points) {
        const double day = DriftDay(p.time);
        firstDay = std::min(firstDay, day);
        lastDay = std::max(lastDay, day);
        cover(p.measured);
        for (const DriftRule& rule : p.rules) {
            for (const auto* v : {&rule.nominal, &rule.low, &rule.high, &rule.min, &rule.max}) {
                cover(*v);
            }
            // A band needs both low and high. Any nominal, or a min or max alone, sets its own
            // flag; the legend later lists only what these flags report.
            band = band || (rule.low && rule.high);
            nominal = nominal || rule.nominal;
            limits = limits || rule.min || rule.max;
        }
        unchecked = unchecked || p.verdict == Verdict::NotAssessed;
    }
    // All tests on one day widen to a one-day span centred on it, so xOf never divides by zero.
    // Both ends are then padded by 4 %: days 100..110 become 99.6..110.4.
    if (lastDay - firstDay < 1) {
        firstDay -= 0.5;
        lastDay += 0.5;
    }
    const double daySpan = lastDay - firstDay;
    firstDay -= daySpan * 0.04;
    lastDay += daySpan * 0.04;
    // If every value is equal, the range spreads by 5 % of the value, at least 1e-9: a constant
    // 2.0 becomes 1.9..2.1. The 8 % padding then gives 1.884..2.116.
    if (!(high > low)) {
        const double spread = std::max(std::abs(high) * 0.05, 1e-9);
        low -= spread;
        high += spread;
    }
    const double valueSpan = high - low;
    low -= valueSpan * 0.08;
    high += valueSpan * 0.08;
    const std::vector<double> valueTicks = DriftTicks(low, high, kMostValueTicks);
    int decimals = 0;
    // Decimals follow the tick step: 0.05 gives −floor(−1.30) = 2, and 5 or 20 give 0 after the
    // clamp. The 1e-9 keeps a step computed as 0.0999999 at one decimal, not two.
    if (valueTicks.size() >= 2) {
        const double step = valueTicks[1] - valueTicks[0];
        decimals = std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 9);
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(labelFont);
    const QFontMetricsF metrics(labelFont, painter.device());
    const double line = metrics.height();
    double widestLabel = 0;
    for (const double t : valueTicks) {
        widestLabel = std::max(widestLabel, metrics.horizontalAdvance(QString::fromStdString(
                                                assessment::FormatNumber(t, decimals))));
    }
    const double dateWidth = metrics.horizontalAdvance(QStringLiteral("0000-00-00"));
    // The area leaves half a date's width on the right for the last centred date. Its height
    // leaves three lines plus 14 pt: the title above, and the date row and legend row below.
    const QRectF area(frame.left() + widestLabel + 6 * pt, frame.top() + line + 4 * pt,
                      frame.width() - widestLabel - 6 * pt - dateWidth / 2,
                      frame.height() - 3 * line - 14 * pt);
    const auto xOf = [&](double day) {
        return area.left() + area.width() * (day - firstDay) / (lastDay - firstDay);
    };
    const auto yOf = [&](double value) {
        // The fraction first, and of halves: limits near the largest double neither overflow
        // nor reach the page as coordinates a PDF cannot hold.
        const double fraction = (value / 2 - low / 2) / (high / 2 - low / 2);
        // The clamp keeps a drawn value within one area height of the area, and a non-finite
        // fraction falls to the middle.
        return area.bottom() -
               area.height() * (std::isfinite(fraction) ? std::clamp(fraction, -1.0, 2.0) : 0.5);
    };

    painter.fillRect(area, colours.background);
    painter.setPen(QPen(colours.grid, 0.4 * pt));
    for (const double t : valueTicks) {
        painter.drawLine(QPointF(area.left(), yOf(t)), QPointF(area.right(), yOf(t)));
    }
    const std::vector<double> days = dateTicks(firstDay, lastDay);
    for (const double d : days) {
        painter.drawLine(QPointF(xOf(d), area.top()), QPointF(xOf(d), area.bottom()));
    }

    // Each rule of a test's checks, from its test to the next (the last one's to the edge): two
    // rules of one quantity are both drawn.
    painter.save();
    // A nested save scopes the clip to bands, limit lines and marks. The restore below lifts it
    // before the frame and labels are drawn outside the area.
    painter.setClipRect(area);
    // Each test's limits reach from its own x to the next test's x; the last reaches the right
    // edge.
    const auto spanOf = [&](std::size_t i) {
        const double from = xOf(DriftDay(points[i].time));
        const double to = i + 1 < points.size() ? xOf(DriftDay(points[i + 1].time)) : area.right();
        return std::pair{from, to};
    };
    // Bands are filled before any line or mark, so those lie on top of them.
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (const DriftRule& rule : points[i].rules) {
            if (rule.low && rule.high) {
                const auto [from, to] = spanOf(i);
                painter.fillRect(
                    QRectF(QPointF(from, yOf(*rule.high)), QPointF(to, yOf(*rule.low))),
                    colours.band);
            }
        }
    }
    // A rule's line steps to the value of the same rule (by its place among the test's rules)
    // of the next test.
    const auto drawSteps = [&](const std::function<std::optional<double>(const DriftRule&)>& of,
                               const QPen& pen) {
        painter.setPen(pen);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const std::vector<DriftRule>& rules = points[i].rules;
            for (std::size_t k = 0; k < rules.size(); ++k) {
                const auto value = of(rules[k]);
                if (!value) {
                    continue;
                }
                const auto [from, to] = spanOf(i);
                painter.drawLine(QPointF(from, yOf(*value)), QPointF(to, yOf(*value)));
                // Rules are matched by index. If test 0's nominal is 5 and test 1's is 6, this
                // draws a line at 5 from x0 to x1 and at 6 from x1 onward, plus a riser at x1 from
                // 5 to 6. There is no riser where the earlier test lacks rule k or its value is
                // absent or equal.
                if (i > 0 && k < points[i - 1].rules.size()) {
                    if (const auto before = of(points[i - 1].rules[k]);
                        before && *before != *value) {
                        painter.drawLine(QPointF(from, yOf(*before)), QPointF(from, yOf(*value)));
                    }
                }
            }
        }
    };
    drawSteps([](const DriftRule& r) { return r.nominal; }, QPen(colours.nominal, 0.8 * pt));
    const QPen dashed(colours.nominal, 0.8 * pt, Qt::DashLine);
    drawSteps([](const DriftRule& r) { return r.min; }, dashed);
    drawSteps([](const DriftRule& r) { return r.max; }, dashed);

    // Mark centres come from the same xOf and yOf as the limits, in the series' order, and are
    // returned at the end.
    QPolygonF measured;
    for (const DriftPoint& p : points) {
        measured << QPointF(xOf(DriftDay(p.time)), yOf(p.measured));
    }
    painter.setPen(QPen(colours.measured, 0.9 * pt, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(measured);
    const double r = 2.1 * pt;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Marks follow the polyline, and pass and no-rule marks are filled with the background, so
        // the line does not show through them.
        switch (points[i].verdict) {
        case Verdict::Fail:
            drawFailMark(painter, measured[static_cast<qsizetype>(i)], r * 1.15, colours, pt);
            break;
        case Verdict::Pass:
            painter.setPen(QPen(colours.measured, 0.8 * pt));
            painter.setBrush(colours.background);
            drawCircle(painter, measured[static_cast<qsizetype>(i)], r);
            break;
        case Verdict::NotAssessed:
            painter.setPen(QPen(colours.measured, 0.8 * pt));
            painter.setBrush(colours.background);
            drawDiamond(painter, measured[static_cast<qsizetype>(i)], r * 1.3);
            break;
        }
    }
    // Ends the clip, so the frame outlines marks cut at the edge.
    painter.restore();

    painter.setPen(QPen(colours.frame, 0.6 * pt));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);

    // Labels: values left, dates below, the value's name above.
    painter.setPen(colours.label);
    for (const double t : valueTicks) {
        const QString label = QString::fromStdString(assessment::FormatNumber(t, decimals));
        painter.drawText(QPointF(area.left() - 4 * pt - metrics.horizontalAdvance(label),
                                 yOf(t) + metrics.capHeight() / 2),
                         label);
    }
    for (const double d : days) {
        const QString label = dateOfDay(d);
        painter.drawText(QPointF(xOf(d) - metrics.horizontalAdvance(label) / 2,
                                 area.bottom() + 4 * pt + metrics.ascent()),
                         label);
    }
    const QString title = QString::fromStdString(
        series.quantity + (series.unit.empty() ? "" : " (" + series.unit + ")"));
    // The title is elided to the frame's width and starts at the frame's left, in the line
    // reserved above the area.
    painter.drawText(QPointF(frame.left(), area.top() - 4 * pt),
                     metrics.elidedText(title, Qt::ElideRight, frame.width()));

    // The legend, one row under the dates.
    double x = area.left();
    // The legend row's centre lies half a line into the row that starts one line plus 8 pt below
    // the area, under the dates.
    const double y = area.bottom() + 8 * pt + line + line / 2;
    const auto item = [&](const QString& text, const std::function<void(QPointF)>& mark) {
        mark(QPointF(x + 4 * pt, y));
        painter.setPen(colours.label);
        painter.setBrush(Qt::NoBrush);
        painter.drawText(QPointF(x + 11 * pt, y + metrics.capHeight() / 2), text);
        // Each entry takes its mark's 11 pt, its text and a 10 pt gap. Pen and brush are reset
        // before the text so the mark's style does not carry over.
        x += 11 * pt + metrics.horizontalAdvance(text) + 10 * pt;
    };
    item(QStringLiteral("pass"), [&](QPointF at) {
        painter.setPen(QPen(colours.measured, 0.8 * pt));
        painter.setBrush(colours.background);
        drawCircle(painter, at, r);
    });
    item(QStringLiteral("fail"),
         [&](QPointF at) { drawFailMark(painter, at, r * 1.15, colours, pt); });
    // Pass and fail are always listed; the remaining entries appear only when the scan found them.
    if (unchecked) {
        item(QStringLiteral("no rule"), [&](QPointF at) {
            painter.setPen(QPen(colours.measured, 0.8 * pt));
            painter.setBrush(colours.background);
            drawDiamond(painter, at, r * 1.3);
        });
    }
    if (band) {
        item(QStringLiteral("tolerance band"), [&](QPointF at) {
            painter.fillRect(QRectF(at.x() - 4 * pt, at.y() - 3 * pt, 8 * pt, 6 * pt),
                             colours.band);
        });
    }
    if (nominal) {
        item(QStringLiteral("nominal"), [&](QPointF at) {
            painter.setPen(QPen(colours.nominal, 0.8 * pt));
            painter.drawLine(QPointF(at.x() - 4 * pt, at.y()), QPointF(at.x() + 4 * pt, at.y()));
        });
    }
    if (limits) {
        item(QStringLiteral("min / max"), [&](QPointF at) {
            painter.setPen(dashed);
            painter.drawLine(QPointF(at.x() - 4 * pt, at.y()), QPointF(at.x() + 4 * pt, at.y()));
        });
    }
    painter.restore();
    return {measured.begin(), measured.end()};
}

} // namespace varne
