#pragma once

#include "library/LibraryLocation.h"
#include "library/RecordSelection.h"
#include "library/TestList.h"
#include "pdf/PdfExport.h"
#include "records/MessageBar.h"

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPrinter;
class QWidget;

namespace varne::records {

class BackgroundJob;
class JobProgress;
class LibrarySession;
class MessageBar;
class RecordTableModel;
class TableSelection;

// The window's exports and prints: the tests shown, or the selected rows when more than one is
// selected, in the table's order, written as `varne export` writes them (CSV, JSON, a PDF
// report) or painted on a printer as the PDF's pages. With an asset chosen in the tree the PDF
// report is the asset's (as `varne export --asset`). Tells what it did on the message line.
// An export is read and written off the window's thread, on a connection of its own; cancelled,
// it writes nothing. A PDF or print of many tests is asked about first, with its pages.
class ExportPrintController : public QObject {
    Q_OBJECT
public:
    ExportPrintController(QWidget& window, LibrarySession& session, const RecordTableModel& model,
                          const TableSelection& selection, MessageBar& messages,
                          BackgroundJob& jobs);
    ~ExportPrintController() override;

    // Writes to `file` in the format its extension names, waiting for it (the window's events
    // go on); false when not written.
    bool exportTo(const QString& file);
    // Starts writing to `file`; `ask` before a PDF of many tests. False when it did not start.
    bool startExport(const QString& file, bool ask);
    // Paints the pages of the PDF report on `printer`.
    bool printTo(QPrinter& printer);
    // File > Export: asks for the file (and the name under "Tested by" for a PDF).
    void chooseExport();
    // File > Print: a preview, from which the pages are printed.
    void print();

    // A PDF or print of more tests than this is asked about first.
    static constexpr std::size_t kTestsAskedAbout = 1000;
    // "This PDF of N tests will be about P pages. Make it?"
    static QString pagesQuestion(std::size_t tests, std::size_t pages);

    struct Selection {
        std::vector<library::LibraryRecord> records;
        std::string filterText;
        PdfExportOptions report;
    };
    // What an export reads, taken from the window now.
    struct Request {
        library::RecordFilter filter;
        library::TestListOrder order;
        std::string testedBy;
    };
    // The tests of `request` in `library`, with what their PDF report says of them.
    static Selection select(library::RecordLibrary& library, const Request& request);
    // What the PDF report of `request`'s tests says of them beyond the tests.
    static PdfExportOptions reportOptions(library::RecordLibrary& library, const Request& request);

private:
    struct PreparedPdf;
    class PdfTests;
    std::optional<Request> request();
    std::optional<Selection> selection();
    // Writes the PDF of the tests on the job's thread, a page at a time as they are read: what
    // to tell after.
    static std::function<void()> writePdf(ExportPrintController* self, PdfTests& tests,
                                          const std::filesystem::path& path, JobProgress& progress);
    void preview(const PreparedPdf& pdf);
    bool askPages(std::size_t tests, std::size_t pages);
    void ended(bool written, MessageBar::Kind kind, const QString& text);

    QWidget& window_;
    LibrarySession& session_;
    const RecordTableModel& model_;
    const TableSelection& selection_;
    MessageBar& messages_;
    BackgroundJob& jobs_;
    bool written_ = false;
};

} // namespace varne::records
