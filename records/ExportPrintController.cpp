/*
 * Exports the tests the record table shows to a CSV, JSON or PDF file, and prints them as the PDF
 * report. An action first takes a Request from the window: the export filter, the table's order
 * and the tester's name. The export and print jobs receive it with the library's location and read
 * the tests on their own read-only connection. A job ends by returning a closure that calls
 * ended() or preview(); ended() records whether a file was written and shows the message. A print,
 * or a PDF export from the menu, of more than kTestsAskedAbout tests first counts its pages and
 * asks before making them.
 */
#include "records/ExportPrintController.h"

#include "base/MessageSink.h"
#include "export/ExportFormat.h"
#include "library/AssetFacts.h"
#include "library/FilterText.h"
#include "library/LibraryError.h"
#include "library/RecordBatches.h"
#include "library/RecordLibrary.h"
#include "library/TestList.h"
#include "pdf/PdfFonts.h"
#include "pdf/PdfReportDocument.h"
#include "records/BackgroundJob.h"
#include "records/FileDialogs.h"
#include "records/LibrarySession.h"
#include "records/MessageBar.h"
#include "records/RecordTableModel.h"
#include "records/RecordsSettings.h"
#include "records/TableOrder.h"
#include "records/TableSelection.h"
#include "records/TestedByPrompt.h"
#include "records/WindowWording.h"
#include "report/files/OutputFile.h"

#include <QFile>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <cerrno>
#include <filesystem>

namespace varne::records {

// Carries a print's tests and their laid-out report from the reading job to preview(). pages is
// counted only above kTestsAskedAbout tests and stays 0 otherwise.
struct ExportPrintController::PreparedPdf {
    Selection tests;
    std::optional<ExportReport> report;
    std::size_t pages = 0;
};

// The tests of a PDF read in batches on the job's own connection, in the table's order, in one
// snapshot of the library, with what their report says of them.
class ExportPrintController::PdfTests {
public:
    // The reader is opened first and the batches draw on it, so the members' order matters. The
    // batches are then put in the table's order by the fingerprints of the listed tests.
    PdfTests(const library::LibraryLocation& location, const Request& request)
        : reader_(location, library::RecordLibrary::Access::Read),
          batches_(reader_, request.filter) {
        batches_.putInOrder(library::TestListFingerprints(reader_, request.filter, request.order));
        // The report is given the count and a visitor that walks the batches in Report detail when
        // it needs the tests; the visitor captures this.
        report_.emplace(PdfReportTests{batches_.size(),
                                       [this](const auto& each) {
                                           batches_.visit(each, library::RecordDetail::Report);
                                       }},
                        library::FilterWords(request.filter), reportOptions(reader_, request));
    }
    // Copying is declared deleted, which also leaves the class without moves, because the report's
    // visitor holds a pointer to this object.
    PdfTests(const PdfTests&) = delete;
    PdfTests& operator=(const PdfTests&) = delete;

    std::size_t count() const { return batches_.size(); }
    const PdfReportContent& content() const { return report_->content(); }

private:
    library::RecordLibrary reader_;
    library::RecordBatches batches_;
    std::optional<ExportReport> report_;
};

namespace {

// The job's progress as a PDF's: its bar moves with the pages; Cancel stops them.
PdfProgress jobPdfProgress(JobProgress& progress) {
    // A JobCancelled thrown by report() on Cancel becomes false, so the PDF code stops by its
    // return value. progress is held by reference and must outlive the returned function.
    return [&progress](std::size_t done, std::size_t total) {
        try {
            progress.report(done, total);
            return true;
        } catch (const JobCancelled&) {
            return false;
        }
    };
}

} // namespace

ExportPrintController::ExportPrintController(QWidget& window, LibrarySession& session,
                                             const RecordTableModel& model,
                                             const TableSelection& selection, MessageBar& messages,
                                             BackgroundJob& jobs)
    : QObject(&window), window_(window), session_(session), model_(model), selection_(selection),
      messages_(messages), jobs_(jobs) {}

ExportPrintController::~ExportPrintController() {
    // What a job would tell after it ends refers to this.
    jobs_.cancelAndWait();
}

// For example, 250 tests and 40 pages give "This PDF of 250 tests will be about 40 pages. Make
// it?".
QString ExportPrintController::pagesQuestion(std::size_t tests, std::size_t pages) {
    return tr("This PDF of %1 tests will be about %2 pages. Make it?").arg(tests).arg(pages);
}

std::optional<ExportPrintController::Request> ExportPrintController::request() {
    // Both an open library and its location are needed, because jobs reopen the library from the
    // location.
    if (session_.library() == nullptr || !session_.location()) {
        messages_.showMessage(MessageBar::Kind::Error, tr("No library is open."));
        return std::nullopt;
    }
    // The tester's name is read from the settings now, so EnsureTestedBy must run before this for
    // the name to reach the report.
    return Request{selection_.exportFilter(), model_.order(),
                   RecordsSettings().testedBy().toStdString()};
}

ExportPrintController::Selection ExportPrintController::select(library::RecordLibrary& library,
                                                               const Request& request) {
    Selection selection;
    selection.filterText = library::FilterWords(request.filter);
    selection.records =
        library::SelectRecords(library, request.filter, library::RecordDetail::Full);
    // The order SelectRecords gives is replaced by the table's order, given as the fingerprints of
    // the listed tests.
    InTableOrder(selection.records,
                 library::TestListFingerprints(library, request.filter, request.order));
    selection.report = reportOptions(library, request);
    return selection;
}

PdfExportOptions ExportPrintController::reportOptions(library::RecordLibrary& library,
                                                      const Request& request) {
    PdfExportOptions report;
    report.testedBy = request.testedBy;
    report.leadingFacts = library::SelectionReportFacts(library, request.filter);
    // The report is an asset report whenever the filter names an asset.
    report.assetReport = !request.filter.asset.empty();
    report.assetLevels = library::SelectionAssetLevels(request.filter);
    return report;
}

std::optional<ExportPrintController::Selection> ExportPrintController::selection() {
    const auto taken = request();
    if (!taken) {
        return std::nullopt;
    }
    try {
        // Reads on the session's library on the calling thread; a read failure is shown in the
        // window's words and gives nothing.
        return select(*session_.library(), *taken);
    } catch (const library::LibraryError& e) {
        messages_.showMessage(MessageBar::Kind::Error,
                              ReadFailureInWindowWords(QString::fromStdString(e.what())));
        return std::nullopt;
    }
}

void ExportPrintController::ended(bool written, MessageBar::Kind kind, const QString& text) {
    // written_ is what exportTo() returns once its job has ended.
    written_ = written;
    messages_.showMessage(kind, text);
}

bool ExportPrintController::askPages(std::size_t tests, std::size_t pages) {
    // Cancel is the default button, so Enter alone does not start a long PDF.
    return QMessageBox::question(&window_, tr("Make a Long PDF"), pagesQuestion(tests, pages),
                                 QMessageBox::Yes | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Yes;
}

std::function<void()> ExportPrintController::writePdf(ExportPrintController* self, PdfTests& tests,
                                                      const std::filesystem::path& path,
                                                      JobProgress& progress) {
    QString failure;
    // The writer receives an open descriptor, which QFile wraps without taking over
    // (DontCloseHandle). failure is cleared first so a message from an earlier call does not
    // remain.
    const OutputWriter writer = [&](int fd) {
        failure.clear();
        QFile file;
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            failure = file.errorString();
            return EIO;
        }
        // False from the report writer, on Cancel or on a failure it describes in failure, is
        // returned as ECANCELED.
        if (!WritePdfReportTo(file, tests.content(), failure, jobPdfProgress(progress))) {
            return ECANCELED;
        }
        if (!file.flush()) {
            failure = file.errorString();
            return EIO;
        }
        return 0;
    };
    std::string error;
    const bool written = writeOutputFileBy(path, writer, error);
    // When Cancel was pressed, progress.check() throws and the job ends as cancelled with its own
    // message. Otherwise the failure is reported, with Qt's text preferred over the writer's.
    if (!written) {
        progress.check(); // stopped by Cancel: nothing was written, and the window says so
    } else {
        const QString text =
            tr("PDF report saved as %1").arg(QString::fromStdString(OutputDisplayName(path)));
        return [self, text] { self->ended(true, MessageBar::Kind::Information, text); };
    }
    const QString text = tr("The PDF report could not be saved: %1")
                             .arg(failure.isEmpty() ? QString::fromStdString(error) : failure);
    return [self, text] { self->ended(false, MessageBar::Kind::Error, text); };
}

bool ExportPrintController::exportTo(const QString& file) {
    // Runs the export without the page question and blocks until the job ends, so written_ then
    // holds the outcome. It returns false at once when the job could not be started.
    written_ = false;
    if (!startExport(file, false)) {
        return false;
    }
    jobs_.waitUntilEnded();
    return written_;
}

bool ExportPrintController::startExport(const QString& file, bool ask) {
    written_ = false;
    // The name is encoded for the local file system before it becomes a path.
    const std::filesystem::path path = QFile::encodeName(file).toStdString();
    const auto format = ExportFormatOfFile(path);
    // The format comes from the extension alone, and an unknown one is refused before anything is
    // read.
    if (!format) {
        messages_.showMessage(MessageBar::Kind::Error,
                              tr("%1: the name must end in .csv, .json or .pdf").arg(file));
        return false;
    }
    const auto taken = request();
    if (!taken) {
        return false;
    }
    const library::LibraryLocation location = *session_.location();
    ExportPrintController* self = this;
    // The tests read on the job's own connection.
    const auto read = [location, request = *taken](JobProgress& progress) {
        // Each call opens its own read-only connection from the captured location, so the job
        // never touches the session. Of five progress steps, the read takes the first.
        library::RecordLibrary reader(location, library::RecordLibrary::Access::Read);
        progress.report(0, 5);
        Selection tests = select(reader, request);
        progress.report(1, 5);
        return tests;
    };
    // Turns a read failure into the closure that reports it; both PDF jobs and the text export
    // share it.
    const auto failed = [self](const library::LibraryError& e) {
        const QString text = ReadFailureInWindowWords(QString::fromStdString(e.what()));
        return std::function<void()>(
            [self, text] { self->ended(false, MessageBar::Kind::Error, text); });
    };
    const QString cancelled = tr("The export was cancelled: nothing was written.");
    if (*format != ExportFormat::Pdf) {
        return jobs_.start(
            {tr("Exporting"), cancelled,
             [read, failed, self, path, file, format = *format](JobProgress& progress) {
                 try {
                     const Selection tests = read(progress);
                     // The whole text is made in memory and then written in one call.
                     const std::string bytes = ExportText(format, tests.records);
                     progress.report(4, 5); // the last moment a cancel keeps the file as it was
                     std::string error;
                     if (!writeOutputFile(path, std::span<const char>(bytes.data(), bytes.size()),
                                          error)) {
                         const QString text = tr("The export could not be written: %1")
                                                  .arg(QString::fromStdString(error));
                         return std::function<void()>(
                             [self, text] { self->ended(false, MessageBar::Kind::Error, text); });
                     }
                     const QString text =
                         tr("%1 tests exported to %2").arg(tests.records.size()).arg(file);
                     return std::function<void()>(
                         [self, text] { self->ended(true, MessageBar::Kind::Information, text); });
                 } catch (const library::LibraryError& e) {
                     return failed(e);
                 }
             }});
    }
    ReportFonts(); // the fonts are added to the application on its own thread
    return jobs_.start(
        {tr("Making the PDF"), cancelled,
         [location, request = *taken, failed, self, path, ask, cancelled](JobProgress& progress) {
             try {
                 PdfTests tests(location, request);
                 const std::size_t count = tests.count();
                 // With ask false, as from exportTo(), or with at most kTestsAskedAbout tests, the
                 // PDF is written in this same job.
                 if (!ask || count <= kTestsAskedAbout) {
                     return writePdf(self, tests, path, progress);
                 }
                 // Counting the pages lays out the whole report and can be stopped by Cancel.
                 // check() then throws, so the question is never asked.
                 const std::size_t pages =
                     ReportPageCount(tests.content(), jobPdfProgress(progress));
                 progress.check();
                 // Asked on the window's thread; the pages are then made by a job of their own,
                 // which reads the tests again.
                 return std::function<void()>(
                     [self, location, request, path, count, pages, failed, cancelled] {
                         // A refusal shows the cancelled message and writes nothing.
                         if (!self->askPages(count, pages)) {
                             self->messages_.showMessage(MessageBar::Kind::Information, cancelled);
                             return;
                         }
                         self->jobs_.start(
                             {tr("Making the PDF"), cancelled,
                              [self, location, request, path, failed](JobProgress& making) {
                                  try {
                                      // The second job opens its own reader, so it writes the
                                      // tests as they stand when it runs, not as they were
                                      // counted.
                                      PdfTests again(location, request);
                                      return writePdf(self, again, path, making);
                                  } catch (const library::LibraryError& e) {
                                      return failed(e);
                                  }
                              }});
                     });
             } catch (const library::LibraryError& e) {
                 return failed(e);
             }
         }});
}

bool ExportPrintController::printTo(QPrinter& printer) {
    auto tests = selection();
    if (!tests) {
        return false;
    }
    const ExportReport report(tests->records, tests->filterText, tests->report);
    // The printer gets the report's resolution, full-page mode and page layout before painting, as
    // the preview handler also does.
    printer.setResolution(kReportResolution);
    printer.setFullPage(true);
    SetReportPageLayout(printer);
    QString error;
    if (!PaintReport(printer, report.content(), error)) {
        messages_.showMessage(MessageBar::Kind::Error,
                              tr("The pages could not be printed: %1").arg(error));
        return false;
    }
    return true;
}

void ExportPrintController::chooseExport() {
    QString selected;
    const QString file =
        AskFileToSave(&window_, tr("Export Tests"), QStringLiteral("records.csv"),
                      tr("CSV (*.csv);;JSON (*.json);;PDF report (*.pdf)"), &selected);
    if (!file.isEmpty()) {
        // Only a PDF names its tester, so only then is the name asked for, before startExport
        // reads it into the request.
        if (file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
            EnsureTestedBy(&window_);
        }
        // ask is true here, so a long PDF chosen from the dialog is confirmed with its page count.
        startExport(file, true);
    }
}

void ExportPrintController::print() {
    EnsureTestedBy(&window_);
    const auto taken = request();
    if (!taken) {
        return;
    }
    // The tests are read and laid out on the job's thread; the preview paints them on the
    // window's, as a printer needs.
    ExportPrintController* self = this;
    ReportFonts(); // the fonts are added to the application on its own thread
    jobs_.start(
        {tr("Reading the tests to print"), tr("Printing was cancelled."),
         [self, location = *session_.location(), request = *taken](JobProgress& progress) {
             try {
                 library::RecordLibrary reader(location, library::RecordLibrary::Access::Read);
                 progress.report(0, 3);
                 // A shared pointer lets the prepared report outlive this job and pass to the
                 // closure that opens the preview.
                 auto pdf = std::make_shared<PreparedPdf>();
                 pdf->tests = select(reader, request);
                 progress.report(1, 3);
                 pdf->report.emplace(pdf->tests.records, pdf->tests.filterText, pdf->tests.report);
                 progress.report(2, 3);
                 // Pages are counted only when preview() will ask about them, which is above
                 // kTestsAskedAbout tests.
                 if (pdf->tests.records.size() > kTestsAskedAbout) {
                     pdf->pages = ReportPageCount(pdf->report->content());
                 }
                 return std::function<void()>([self, pdf] { self->preview(*pdf); });
             } catch (const library::LibraryError& e) {
                 const QString text = ReadFailureInWindowWords(QString::fromStdString(e.what()));
                 return std::function<void()>(
                     [self, text] { self->ended(false, MessageBar::Kind::Error, text); });
             }
         }});
}

void ExportPrintController::preview(const PreparedPdf& pdf) {
    // The question is asked with the pages the job counted, and a refusal returns without a
    // message.
    if (pdf.tests.records.size() > kTestsAskedAbout &&
        !askPages(pdf.tests.records.size(), pdf.pages)) {
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, &window_);
    preview.setWindowTitle(tr("Print Preview — Varne Records"));
    // paintRequested can fire again as the preview redraws, so the printer is prepared on each
    // call. The handler refers to pdf, which lives until exec() below returns.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, &pdf](QPrinter* target) {
        target->setResolution(kReportResolution);
        target->setFullPage(true);
        SetReportPageLayout(*target);
        QString error;
        if (!PaintReport(*target, pdf.report->content(), error)) {
            messages_.showMessage(MessageBar::Kind::Error,
                                  tr("The pages could not be printed: %1").arg(error));
        }
    });
    preview.exec();
}

} // namespace varne::records
