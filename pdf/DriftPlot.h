#pragma once

#include "export/DriftSeries.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <string>
#include <vector>

class QPainter;

namespace varne {

// The colours of a drift plot: on paper dark on white; on screen those of the desktop's
// palette. A failed point is told by its mark (a filled square with a cross) as well as by its
// colour, so that it stands out in black and white.
struct DriftPlotColours {
    QColor background;
    QColor frame;
    QColor grid;
    QColor label;
    QColor band;    // the tolerance band's fill
    QColor nominal; // the nominal, the minimum and the maximum
    QColor measured;
    QColor fail;

    static DriftPlotColours paper();
};

// Tick values for a linear axis over [low, high]: steps of 1, 2 or 5 times a power of ten, at
// most about `most` of them.
std::vector<double> DriftTicks(double low, double high, int most);

// Draws a drift series into `frame` (labels included): the test date on the horizontal axis,
// the measured value in its unit on the vertical, the tolerance band of each rule that checked
// a test (from its test to the next, as the rule stood; every rule where several checked it), the
// nominal as a line and the minimum and maximum as dashed lines in the same way, the measured
// values joined in the order of time and marked: a circle for a pass, a filled square with a cross
// for a fail, a diamond for a value no rule checked. A legend names what is drawn. `pt` is the size
// of a typographic point in the painter's units. Nothing is drawn for fewer than two points.
// Gives where each point was marked, in the series' order (none when nothing was drawn).
std::vector<QPointF> DrawDriftPlot(QPainter& painter, const QRectF& frame,
                                   const DriftSeries& series, const QFont& labelFont, double pt,
                                   const DriftPlotColours& colours = DriftPlotColours::paper());

// A drift plot's caption: "Pick up (A), North/Bay 3/Relay: 12 tests, 2 failed" (tests, not
// checks: a test that two rules checked counts once, failed when either failed).
std::string DriftCaption(const DriftSeries& series);

} // namespace varne
