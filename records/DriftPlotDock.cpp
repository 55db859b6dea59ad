/*
 * Shows drift series in a dock: a combo chooses one series of the asset, a caption names it, and
 * DriftPlotWidget draws it into a kept image. The widget draws small series on the spot and large
 * ones through QtConcurrent. It recognises a finished background drawing by its size, and drops
 * any whose size no longer matches drawingSize_. The drawn point positions serve hover tooltips
 * and clicks, which the dock turns into testChosen with the point's test. setSeries, clear and
 * showLoading keep the combo, caption and plot in step.
 */
#include "records/DriftPlotDock.h"

#include "records/PaletteColours.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QToolTip>
#include <QtConcurrent/QtConcurrentRun>

namespace varne::records {

namespace {

// The plot's colours from the palette: the base and text of a view, the grid between them, the
// measured values in the highlight colour, the band a faint tint of it, and fails in a red that
// reads on light and dark bases.
DriftPlotColours paletteColours(const QPalette& palette) {
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    const bool dark = IsDark(base);
    DriftPlotColours colours;
    colours.background = base;
    colours.frame = Mixed(base, text, 0.75);
    colours.grid = Mixed(base, text, 0.14);
    colours.label = text;
    // The band mixes toward a fixed green, more strongly on dark bases (0.30 against 0.18), so
    // that it still shows there.
    colours.band = Mixed(base, QColor(0x2E, 0x9E, 0x4F), dark ? 0.30 : 0.18);
    colours.nominal = Mixed(base, text, 0.6);
    colours.measured = PlotLineColour(palette);
    colours.fail = PlotFailColour(palette);
    return colours;
}

QString captionOf(const DriftSeries& series) {
    return QString::fromStdString(DriftCaption(series));
}

} // namespace

DriftPlotWidget::DriftPlotWidget(QWidget* parent) : QWidget(parent) {
    setAccessibleName(tr("Drift plot"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(&drawing_, &QFutureWatcher<Drawn>::finished, this, &DriftPlotWidget::takeDrawing);
}

void DriftPlotWidget::setSeries(std::optional<DriftSeries> series) {
    series_ = std::move(series);
    positions_.clear(); // until drawn
    drawn_ = QImage();
    drawingSize_ = QSize(); // a drawing under way is of another series
    setAccessibleDescription(series_ ? captionOf(*series_) : QString());
    update();
}

QSize DriftPlotWidget::sizeHint() const {
    const int line = fontMetrics().height();
    return {line * 30, line * 14};
}

QSize DriftPlotWidget::minimumSizeHint() const {
    const int line = fontMetrics().height();
    return {line * 18, line * 9};
}

void DriftPlotWidget::paintEvent(QPaintEvent* /*event*/) {
    // Fewer than two points give no plot: nothing is painted over the widget's background.
    if (!series_ || series_->points.size() < 2) {
        return;
    }
    // Drawn once for its size and palette and kept: a series of thousands of points takes a
    // while to draw, and the pointer's tooltips and the window's repaints come often.
    const qreal ratio = devicePixelRatioF();
    // The image is made in device pixels, so a 400×200 widget at ratio 2 is drawn as 800×400.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (pixels.isEmpty()) {
        return;
    }
    // A new drawing starts only when neither the kept image nor the one under way has this size,
    // so repaints during a background drawing start no second one.
    if (drawn_.size() != pixels && drawingSize_ != pixels) {
        const double pt = logicalDpiY() / 72.0;
        if (series_->points.size() <= kDrawnAtOnceAtMost) {
            Drawn drawn = draw(*series_, pixels, ratio, font(), pt, paletteColours(palette()));
            drawn_ = std::move(drawn.image);
            positions_ = std::move(drawn.positions);
        } else {
            drawingSize_ = pixels;
            // draw is static and takes the series, font and colours as arguments, so the task
            // touches no member of the widget; only the size is remembered, to recognise its
            // result.
            drawing_.setFuture(QtConcurrent::run(&DriftPlotWidget::draw, *series_, pixels, ratio,
                                                 font(), pt, paletteColours(palette())));
        }
    }
    QPainter painter(this);
    // Until a first drawing arrives, a placeholder is shown. drawn_ is emptied by setSeries and by
    // palette or font changes.
    if (drawn_.isNull()) {
        painter.fillRect(rect(), palette().color(QPalette::Base));
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect(), Qt::AlignCenter, tr("Drawing…"));
        return;
    }
    // A drawing of another size stays until the new one is made.
    painter.drawImage(QPointF(0, 0), drawn_);
}

DriftPlotWidget::Drawn DriftPlotWidget::draw(const DriftSeries& series, QSize pixels, qreal ratio,
                                             const QFont& font, double pt,
                                             const DriftPlotColours& colours) {
    Drawn drawn;
    drawn.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    drawn.image.setDevicePixelRatio(ratio);
    QPainter painter(&drawn.image);
    // Smoothing thousands of marks costs more than it shows.
    painter.setRenderHint(QPainter::Antialiasing, series.points.size() <= kSmoothedPointsAtMost);
    // The area is in logical units because the image carries the device pixel ratio, so the
    // painter's coordinates match the widget's.
    const QRectF area(QPointF(0, 0), QSizeF(pixels) / ratio);
    painter.fillRect(area, colours.background);
    drawn.positions =
        DrawDriftPlot(painter, area.adjusted(2, 2, -2, -2), series, font, pt, colours);
    return drawn;
}

void DriftPlotWidget::takeDrawing() {
    if (drawingSize_.isEmpty() || drawing_.future().isCanceled()) {
        return; // of a series or palette since replaced
    }
    Drawn drawn = drawing_.result();
    // A result of another size than drawingSize_ is not kept, and drawingSize_ stays set, so the
    // awaited drawing is still not started twice.
    if (drawn.image.size() != drawingSize_) {
        return;
    }
    drawingSize_ = QSize();
    drawn_ = std::move(drawn.image);
    positions_ = std::move(drawn.positions);
    update();
}

void DriftPlotWidget::changeEvent(QEvent* event) {
    // Palette and font changes alter the colours and labels drawn into the image, so the kept
    // image and any drawing under way are discarded.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        drawn_ = QImage();
        drawingSize_ = QSize();
        update();
    }
    QWidget::changeEvent(event);
}

std::optional<std::size_t> DriftPlotWidget::pointAt(QPointF at) const {
    // The reach is 6 pixels at 96 dpi and scales with the screen, to 12 at 192 dpi. Distances are
    // compared squared, and <= lets a later point at an equal distance win.
    const double reach = 6.0 * logicalDpiY() / 96.0;
    std::optional<std::size_t> nearest;
    double best = reach * reach;
    for (std::size_t i = 0; i < positions_.size(); ++i) {
        const QPointF d = positions_[i] - at;
        if (const double squared = d.x() * d.x() + d.y() * d.y(); squared <= best) {
            best = squared;
            nearest = i;
        }
    }
    return nearest;
}

QString DriftPlotWidget::pointText(std::size_t point) const {
    if (!series_ || point >= series_->points.size()) {
        return {};
    }
    const DriftPoint& p = series_->points[point];
    const QString date = QStringLiteral("%1-%2-%3 %4:%5")
                             .arg(p.time.year, 4, 10, QLatin1Char('0'))
                             .arg(p.time.month, 2, 10, QLatin1Char('0'))
                             .arg(p.time.day, 2, 10, QLatin1Char('0'))
                             .arg(p.time.hour, 2, 10, QLatin1Char('0'))
                             .arg(p.time.minute, 2, 10, QLatin1Char('0'));
    const std::string_view verdict = assessment::VerdictText(p.verdict);
    return tr("%1\n%2: %3 %4\n%5 (click to show the test)")
        .arg(date, QString::fromStdString(series_->quantity), QString::number(p.measured, 'g', 8),
             QString::fromStdString(series_->unit),
             QString::fromLatin1(verdict.data(), static_cast<qsizetype>(verdict.size())));
}

bool DriftPlotWidget::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (const auto point = pointAt(help->pos())) {
            QToolTip::showText(help->globalPos(), pointText(*point), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        // Returning true for every tooltip event keeps QWidget's own tooltip handling from
        // running.
        return true;
    }
    return QWidget::event(event);
}

void DriftPlotWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // A left click on a point emits its index and consumes the press; any other press goes on
        // to QWidget.
        if (const auto point = pointAt(event->position())) {
            emit pointChosen(*point);
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

DriftPlotDock::DriftPlotDock(QWidget* parent) : QDockWidget(tr("Drift Plot"), parent) {
    setObjectName(QStringLiteral("driftPlotDock"));
    quantity_.setAccessibleName(tr("Quantity plotted"));
    quantity_.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    note_.setWordWrap(true);
    note_.setTextFormat(Qt::PlainText);
    note_.setAccessibleName(tr("Drift plot caption"));
    layout_.setContentsMargins(6, 4, 6, 4);
    layout_.addWidget(&quantity_);
    layout_.addWidget(&note_);
    layout_.addWidget(&plot_, 1);
    setWidget(&content_);
    connect(&quantity_, &QComboBox::currentIndexChanged, this, &DriftPlotDock::showChosen);
    connect(&plot_, &DriftPlotWidget::pointChosen, this, [this](std::size_t point) {
        // The index is checked against the series the plot holds now, since only an index in range
        // names a test.
        if (const auto& series = plot_.series(); series && point < series->points.size()) {
            emit testChosen(QString::fromStdString(series->points[point].test));
        }
    });
    clear(tr("Choose an asset in the tree to plot how its quantities drift."));
}

void DriftPlotDock::setSeries(const QString& asset, std::vector<DriftSeries> series) {
    loading_ = false;
    asset_ = asset;
    if (series.empty()) {
        clear(tr("No quantity of %1 has two tests to plot.").arg(asset));
        // clear() empties asset_, so the asset is set again and stays recorded while nothing is
        // plotted.
        asset_ = asset;
        return;
    }
    // The quantity chosen before is found again by its text in the new list, else the first is
    // chosen. Signals are blocked so that showChosen runs once, after the list is complete.
    const QString chosen = quantity_.currentText();
    series_ = std::move(series);
    {
        const QSignalBlocker blocker(quantity_);
        quantity_.clear();
        for (const DriftSeries& s : series_) {
            quantity_.addItem(QStringLiteral("%1 (%2), %3")
                                  .arg(QString::fromStdString(s.quantity),
                                       QString::fromStdString(s.unit),
                                       QString::fromStdString(s.asset)));
        }
        const int again = quantity_.findText(chosen);
        quantity_.setCurrentIndex(again >= 0 ? again : 0);
    }
    quantity_.setVisible(series_.size() > 1);
    showChosen();
}

void DriftPlotDock::clear(const QString& why) {
    loading_ = false;
    asset_.clear();
    series_.clear();
    {
        const QSignalBlocker blocker(quantity_);
        quantity_.clear();
    }
    quantity_.hide();
    note_.setText(why);
    plot_.setSeries(std::nullopt);
    plot_.hide();
}

void DriftPlotDock::showLoading(const QString& asset) {
    loading_ = true;
    // Loading the asset already plotted keeps its plot on show while the read runs. Only a
    // different asset, or no plot on show, swaps in the loading note.
    if (asset == asset_ && plot_.isVisibleTo(this)) {
        return;
    }
    asset_ = asset;
    // The quantities stay in the chooser, hidden, so that the one chosen is chosen again.
    series_.clear();
    quantity_.hide();
    note_.setText(tr("Loading…"));
    plot_.setSeries(std::nullopt);
    plot_.hide();
}

void DriftPlotDock::showChosen() {
    const int chosen = quantity_.currentIndex();
    // An index beyond series_ arises after showLoading has emptied the series but left the
    // chooser's items, and -1 when the chooser is empty; nothing is shown then.
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= series_.size()) {
        return;
    }
    const DriftSeries& series = series_[static_cast<std::size_t>(chosen)];
    note_.setText(captionOf(series));
    plot_.setSeries(series);
    plot_.show();
}

} // namespace varne::records
