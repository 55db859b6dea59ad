#pragma once

#include "records/CurvePlotWidget.h"
#include "records/RecordDetails.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <optional>

namespace varne::records {

// The current test in full: its ID and asset, its report lines exactly as the report has them,
// its stored verdict with each check as the PDF prints it (the failed ones first, marked FAIL),
// its quantities with units, for an excitation curve the plot with its knee point, its notes,
// the downloads that held it and every change of its asset.
class RecordDetailPane : public QWidget {
    Q_OBJECT
public:
    explicit RecordDetailPane(QWidget* parent = nullptr);

    // Shows a test, or the hint that none is chosen.
    void showRecord(const std::optional<RecordDetails>& details);
    // The action beside the notes that adds one (the window's "Add Note...").
    void setAddNoteAction(QAction* action);

    // What the pane shows, for tests and for the window's screenshots.
    QString reportText() const;
    QString kneeText() const;
    bool showsPlot() const;
    int quantityRows() const;
    int downloadRows() const;
    // "ID 3f2a9c01b2 · Asset: North/Bay 3/Relay" (or "Asset: none").
    QString identityText() const;
    // "Verdict: fail, assessed 2026-12-10 14:45:00 UTC+01:00" or why there is none.
    QString verdictText() const;
    // Each check as shown, the failed ones first: "FAIL  Pick up 1.062 A: ...: fail (...)",
    // "pass  Pick up ...", "not assessed  ...".
    QStringList checkLines() const;
    // Each note as "TIME USER: TEXT", TIME as the library keeps it (UTC); oldest first.
    QStringList noteLines() const;
    // Each change of the test's asset as "TIME USER: FROM -> TO"; oldest first.
    QStringList assignmentLines() const;

private:
    void showAssessment(const ExportedRecord& test);

    // Each part after the part it lies in: the parts inside go first when the pane goes.
    QVBoxLayout outer_{this};
    QScrollArea scroll_{this};
    QWidget content_{&scroll_};
    QVBoxLayout layout_{&content_};
    QLabel title_{&content_};
    QLabel identity_{&content_};
    QLabel hint_{&content_};
    QWidget body_{&content_};
    QVBoxLayout bodyLayout_{&body_};
    QLabel reportLabel_{&body_};
    QPlainTextEdit report_{&body_};
    QLabel assessmentLabel_{&body_};
    QLabel verdict_{&body_};
    QLabel checks_{&body_};
    QStringList checkLines_;
    QLabel quantitiesLabel_{&body_};
    QTableWidget quantities_{&body_};
    QLabel curveLabel_{&body_};
    CurvePlotWidget plot_{&body_};
    QLabel knee_{&body_};
    QWidget notesHeader_{&body_};
    QHBoxLayout notesHeaderLayout_{&notesHeader_};
    QLabel notesLabel_{&notesHeader_};
    QToolButton addNote_{&notesHeader_};
    QLabel noNotes_{&body_};
    QTableWidget notes_{&body_};
    QLabel downloadsLabel_{&body_};
    QTableWidget downloads_{&body_};
    QLabel assignmentsLabel_{&body_};
    QLabel neverAssigned_{&body_};
    QTableWidget assignments_{&body_};
};

} // namespace varne::records
