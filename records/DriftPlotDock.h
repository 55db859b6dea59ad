#pragma once

#include "export/DriftSeries.h"
#include "pdf/DriftPlot.h"

#include <QComboBox>
#include <QDockWidget>
#include <QFutureWatcher>
#include <QImage>
#include <QLabel>
#include <QPointF>
#include <QVBoxLayout>
#include <QWidget>
#include <optional>
#include <vector>

namespace varne::records {

// One drift series drawn by the routine of the PDF report, in the colours of the window's
// palette; nothing is drawn without a series.
class DriftPlotWidget : public QWidget {
    Q_OBJECT
public:
    explicit DriftPlotWidget(QWidget* parent = nullptr);

    void setSeries(std::optional<DriftSeries> series);
    const std::optional<DriftSeries>& series() const { return series_; }
    // Where each point was marked when last drawn, in the series' order.
    const std::vector<QPointF>& pointPositions() const { return positions_; }
    // The point under `at` (within a few pixels of its mark), if any.
    std::optional<std::size_t> pointAt(QPointF at) const;
    // What the pointer over a point is told: its test's date, the value and the verdict.
    QString pointText(std::size_t point) const;
    // Whether a drawing is being made off the window's thread (for tests and benchmarks).
    bool drawing() const { return !drawingSize_.isEmpty(); }

signals:
    // A point was clicked: its index in the series.
    void pointChosen(std::size_t point);

public:
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Drawn {
        QImage image;
        std::vector<QPointF> positions;
    };
    static Drawn draw(const DriftSeries& series, QSize pixels, qreal ratio, const QFont& font,
                      double pt, const DriftPlotColours& colours);
    void takeDrawing();

    static constexpr std::size_t kSmoothedPointsAtMost = 2000;
    // A series of more points is drawn off the window's thread: tens of thousands of marks take
    // a tenth of a second and more.
    static constexpr std::size_t kDrawnAtOnceAtMost = 5000;
    std::optional<DriftSeries> series_;
    std::vector<QPointF> positions_;
    QImage drawn_;      // the plot as last drawn, for its size and palette
    QSize drawingSize_; // of the drawing under way off the window's thread; empty: none
    QFutureWatcher<Drawn> drawing_;
};

// View > Drift Plot: how a quantity of the asset chosen in the tree went over its tests, as its
// PDF report plots it; a chooser of the quantity (and asset, for the assets below a level) when
// there are several. Only quantities with two tests or more are plotted.
class DriftPlotDock : public QDockWidget {
    Q_OBJECT
public:
    explicit DriftPlotDock(QWidget* parent = nullptr);

    // The series of `asset` (and the assets below it).
    void setSeries(const QString& asset, std::vector<DriftSeries> series);
    // Nothing to plot, and why.
    void clear(const QString& why);
    // The series of `asset` are being read: "Loading…" until setSeries() or clear(), but a plot
    // of that asset already shown stays while it is read again.
    void showLoading(const QString& asset);
    bool loading() const { return loading_; }
    // The asset whose series are shown (or being read); empty: none.
    const QString& asset() const { return asset_; }

    const std::vector<DriftSeries>& allSeries() const { return series_; }
    QComboBox& quantityBox() { return quantity_; }
    DriftPlotWidget& plot() { return plot_; }
    QString shownText() const { return note_.text(); }

signals:
    // A point of the plot was clicked: the fingerprint of its test.
    void testChosen(const QString& fingerprint);

private:
    void showChosen();

    std::vector<DriftSeries> series_;
    QString asset_;
    bool loading_ = false;
    QWidget content_{this};
    QVBoxLayout layout_{&content_};
    QComboBox quantity_{&content_};
    QLabel note_{&content_};
    DriftPlotWidget plot_{&content_};
};

} // namespace varne::records
