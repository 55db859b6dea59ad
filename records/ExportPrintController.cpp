#include "records/ExportPrintController.h"

#include "base/MessageSink.h"
#include "export/ExportFormat.h"
#include "library/AssetFacts.h"
#include "library/FilterText.h"
#include "library/LibraryError.h"
#include "library/RecordLibrary.h"
#include "library/TestList.h"
#include "pdf/PdfFonts.h"
#include "pdf/PdfReportDocument.h"
#include "records/BackgroundJob.h"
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
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <filesystem>

namespace varne::records {

struct ExportPrintController::PreparedPdf {
    Selection tests;
    std::optional<ExportReport> report;
    std::size_t pages = 0;
};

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

QString ExportPrintController::pagesQuestion(std::size_t tests, std::size_t pages) {
    return tr("This PDF of %1 tests will be about %2 pages. Make it?").arg(tests).arg(pages);
}

std::optional<ExportPrintController::Request> ExportPrintController::request() {
    if (session_.library() == nullptr || !session_.location()) {
        messages_.showMessage(MessageBar::Kind::Error, tr("No library is open."));
        return std::nullopt;
    }
    return Request{selection_.exportFilter(), model_.order(),
                   RecordsSettings().testedBy().toStdString()};
}

ExportPrintController::Selection ExportPrintController::select(library::RecordLibrary& library,
                                                               const Request& request) {
    Selection selection;
    selection.filterText = library::FilterWords(request.filter);
    selection.records =
        library::SelectRecords(library, request.filter, library::RecordDetail::Full);
    InTableOrder(selection.records,
                 library::TestListFingerprints(library, request.filter, request.order));
    selection.report.testedBy = request.testedBy;
    selection.report.leadingFacts = library::SelectionReportFacts(library, request.filter);
    selection.report.assetReport = !request.filter.asset.empty();
    selection.report.assetLevels = library::SelectionAssetLevels(request.filter);
    return selection;
}

std::optional<ExportPrintController::Selection> ExportPrintController::selection() {
    const auto taken = request();
    if (!taken) {
        return std::nullopt;
    }
    try {
        return select(*session_.library(), *taken);
    } catch (const library::LibraryError& e) {
        messages_.showMessage(MessageBar::Kind::Error,
                              ReadFailureInWindowWords(QString::fromStdString(e.what())));
        return std::nullopt;
    }
}

void ExportPrintController::ended(bool written, MessageBar::Kind kind, const QString& text) {
    written_ = written;
    messages_.showMessage(kind, text);
}

bool ExportPrintController::askPages(std::size_t tests, std::size_t pages) {
    return QMessageBox::question(&window_, tr("Make a Long PDF"), pagesQuestion(tests, pages),
                                 QMessageBox::Yes | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Yes;
}

std::function<void()> ExportPrintController::writePdf(ExportPrintController* self,
                                                      const std::shared_ptr<PreparedPdf>& pdf,
                                                      const std::filesystem::path& path,
                                                      JobProgress& progress) {
    progress.report(3, 5);
    QString renderError;
    const QByteArray bytes = RenderPdfReport(pdf->report->content(), renderError);
    progress.report(4, 5); // the last moment a cancel keeps the file as it was
    std::string error;
    if (bytes.isEmpty()) {
        error = renderError.toStdString();
    } else if (writeOutputFile(
                   path,
                   std::span<const char>(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                   error)) {
        const QString text =
            tr("PDF report saved as %1").arg(QString::fromStdString(OutputDisplayName(path)));
        return [self, text] { self->ended(true, MessageBar::Kind::Information, text); };
    }
    const QString text =
        tr("The PDF report could not be saved: %1").arg(QString::fromStdString(error));
    return [self, text] { self->ended(false, MessageBar::Kind::Error, text); };
}

bool ExportPrintController::exportTo(const QString& file) {
    written_ = false;
    if (!startExport(file, false)) {
        return false;
    }
    jobs_.waitUntilEnded();
    return written_;
}

bool ExportPrintController::startExport(const QString& file, bool ask) {
    written_ = false;
    const std::filesystem::path path = QFile::encodeName(file).toStdString();
    const auto format = ExportFormatOfFile(path);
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
        library::RecordLibrary reader(location, library::RecordLibrary::Access::Read);
        progress.report(0, 5);
        Selection tests = select(reader, request);
        progress.report(1, 5);
        return tests;
    };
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
         [read, failed, self, path, ask, cancelled](JobProgress& progress) {
             try {
                 auto pdf = std::make_shared<PreparedPdf>();
                 pdf->tests = read(progress);
                 pdf->report.emplace(pdf->tests.records, pdf->tests.filterText, pdf->tests.report);
                 progress.report(2, 5);
                 const std::size_t count = pdf->tests.records.size();
                 if (!ask || count <= kTestsAskedAbout) {
                     return writePdf(self, pdf, path, progress);
                 }
                 pdf->pages = ReportPageCount(pdf->report->content());
                 // Asked on the window's thread; the pages are then made by a job of their own.
                 return std::function<void()>([self, pdf, path, count, cancelled] {
                     if (!self->askPages(count, pdf->pages)) {
                         self->messages_.showMessage(MessageBar::Kind::Information, cancelled);
                         return;
                     }
                     self->jobs_.start(
                         {tr("Making the PDF"), cancelled, [self, pdf, path](JobProgress& pages) {
                              return writePdf(self, pdf, path, pages);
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
    const QString file = QFileDialog::getSaveFileName(
        &window_, tr("Export Tests"), QStringLiteral("records.csv"),
        tr("CSV (*.csv);;JSON (*.json);;PDF report (*.pdf)"), &selected);
    if (!file.isEmpty()) {
        if (file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
            EnsureTestedBy(&window_);
        }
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
                 auto pdf = std::make_shared<PreparedPdf>();
                 pdf->tests = select(reader, request);
                 progress.report(1, 3);
                 pdf->report.emplace(pdf->tests.records, pdf->tests.filterText, pdf->tests.report);
                 progress.report(2, 3);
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
    if (pdf.tests.records.size() > kTestsAskedAbout &&
        !askPages(pdf.tests.records.size(), pdf.pages)) {
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, &window_);
    preview.setWindowTitle(tr("Print Preview — Varne Records"));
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
