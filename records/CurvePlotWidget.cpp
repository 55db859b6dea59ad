#include "records/CurvePlotWidget.h"

#include "pdf/CurvePlot.h"
#include "records/PaletteColours.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

namespace varne::records {

namespace {

// The plot's colours from the palette: the base and text of a view, the grid between them, the
// curve in the highlight colour and the knee in a red that reads on light and dark bases.
CurvePlotColours paletteColours(const QPalette& palette) {
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    const auto mix = [&](double towardsText) { return Mixed(base, text, towardsText); };
    return {base,
            mix(0.75),
            mix(0.35),
            mix(0.14),
            text,
            PlotLineColour(palette),
            PlotFailColour(palette)};
}

} // namespace

CurvePlotWidget::CurvePlotWidget(QWidget* parent) : QWidget(parent) {
    setAccessibleName(tr("Excitation curve plot"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void CurvePlotWidget::setCurve(std::vector<CurveSample> samples, std::optional<KneePoint> knee) {
    samples_ = std::move(samples);
    knee_ = knee;
    setAccessibleDescription(hasCurve() ? QString::fromStdString(KneePointLine(knee_)) : QString());
    update();
}

QSize CurvePlotWidget::sizeHint() const {
    const int line = fontMetrics().height();
    return {line * 26, line * 16};
}

QSize CurvePlotWidget::minimumSizeHint() const {
    const int line = fontMetrics().height();
    return {line * 16, line * 11};
}

void CurvePlotWidget::paintEvent(QPaintEvent* /*event*/) {
    if (!hasCurve()) {
        return;
    }
    QPainter painter(this);
    const double pt = logicalDpiY() / 72.0;
    QFont labelFont = font();
    DrawCurvePlot(painter, QRectF(rect()).adjusted(2, 2, -2, -2), samples_, knee_, labelFont, pt,
                  paletteColours(palette()));
}

} // namespace varne::records
