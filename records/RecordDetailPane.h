#pragma once

#include "records/CurvePlotWidget.h"
#include "records/RecordDetails.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <optional>

namespace varne::records {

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
    // Each part after the part it lies in: the parts inside go first when the pane goes.
    QVBoxLayout outer_{this};
    QScrollArea scroll_{this};
    QWidget content_{&scroll_};
    QVBoxLayout layout_{&content_};
    QLabel title_{&content_};
    QLabel hint_{&content_};
    QWidget body_{&content_};
    QVBoxLayout bodyLayout_{&body_};
    QLabel reportLabel_{&body_};
    QPlainTextEdit report_{&body_};
    QLabel quantitiesLabel_{&body_};
    QTableWidget quantities_{&body_};
    QLabel curveLabel_{&body_};
    CurvePlotWidget plot_{&body_};
    QLabel knee_{&body_};
    QLabel downloadsLabel_{&body_};
    QTableWidget downloads_{&body_};
};

} // namespace varne::records
