#pragma once

#include "library/RecordSelection.h"
#include "pdf/PdfExport.h"

#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <vector>

class QPrinter;
class QWidget;

namespace varne::records {

class LibrarySession;
class MessageBar;
class RecordTableModel;
class TableSelection;

// The window's exports and prints: the tests shown, or the selected rows when more than one is
// selected, in the table's order, written as `varne export` writes them (CSV, JSON, a PDF
// report) or painted on a printer as the PDF's pages. With an asset chosen in the tree the PDF
// report is the asset's (as `varne export --asset`). Tells what it did on the message line.
class ExportPrintController : public QObject {
    Q_OBJECT
public:
    ExportPrintController(QWidget& window, LibrarySession& session, const RecordTableModel& model,
                          const TableSelection& selection, MessageBar& messages);

    // Writes to `file` in the format its extension names; false when not written.
    bool exportTo(const QString& file);
    // Paints the pages of the PDF report on `printer`.
    bool printTo(QPrinter& printer);
    // File > Export: asks for the file (and the name under "Tested by" for a PDF).
    void chooseExport();
    // File > Print: a preview, from which the pages are printed.
    void print();

private:
    struct Selection {
        std::vector<library::LibraryRecord> records;
        std::string filterText;
        PdfExportOptions report;
    };
    std::optional<Selection> selection();

    QWidget& window_;
    LibrarySession& session_;
    const RecordTableModel& model_;
    const TableSelection& selection_;
    MessageBar& messages_;
};

} // namespace varne::records
