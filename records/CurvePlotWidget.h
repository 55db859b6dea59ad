#pragma once

#include "report/model/KneePoint.h"

#include <QWidget>
#include <optional>
#include <vector>

namespace varne::records {

// An excitation curve on log-log axes with its knee point, drawn by the routine of the PDF
// report in the colours of the window's palette.
class CurvePlotWidget : public QWidget {
    Q_OBJECT
public:
    explicit CurvePlotWidget(QWidget* parent = nullptr);

    void setCurve(std::vector<CurveSample> samples, std::optional<KneePoint> knee);
    bool hasCurve() const { return samples_.size() >= 2; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<CurveSample> samples_;
    std::optional<KneePoint> knee_;
};

} // namespace varne::records
