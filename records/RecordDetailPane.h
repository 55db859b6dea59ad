#pragma once

#include "records/RecordDetails.h"

#include <QWidget>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QTableWidget;

namespace varne::records {

class CurvePlotWidget;

// The current test in full: its report lines exactly as the report has them, its quantities
// with units, the downloads that held it and, for an excitation curve, the plot with its knee
// point.
class RecordDetailPane : public QWidget {
    Q_OBJECT
public:
    explicit RecordDetailPane(QWidget* parent = nullptr);

    // Shows a test, or the hint that none is chosen.
    void showRecord(const std::optional<RecordDetails>& details);

    // What the pane shows, for tests and for the window's screenshots.
    QString reportText() const;
    QString kneeText() const;
    bool showsPlot() const;
    int quantityRows() const;
    int downloadRows() const;

private:
    QLabel* title_;
    QLabel* hint_;
    QWidget* body_;
    QPlainTextEdit* report_;
    QLabel* quantitiesLabel_;
    QTableWidget* quantities_;
    QLabel* curveLabel_;
    CurvePlotWidget* plot_;
    QLabel* knee_;
    QTableWidget* downloads_;
};

} // namespace varne::records
