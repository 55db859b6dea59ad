#include "records/ExportPrintController.h"

#include "base/MessageSink.h"
#include "export/ExportFormat.h"
#include "library/AssetFacts.h"
#include "library/FilterText.h"
#include "library/LibraryError.h"
#include "library/RecordLibrary.h"
#include "library/TestList.h"
#include "pdf/PdfReportDocument.h"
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
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <filesystem>

namespace varne::records {

namespace {

// Keeps what a PDF export tells, for the window's message line.
class KeptMessages : public MessageSink {
public:
    void show(const std::string& /*caption*/, const std::string& text, MessageKind kind) override {
        text_ = text;
        error_ = kind == MessageKind::Error;
    }
    const std::string& text() const { return text_; }
    bool error() const { return error_; }

private:
    std::string text_;
    bool error_ = false;
};

} // namespace

ExportPrintController::ExportPrintController(QWidget& window, LibrarySession& session,
                                             const RecordTableModel& model,
                                             const TableSelection& selection, MessageBar& messages)
    : QObject(&window), window_(window), session_(session), model_(model), selection_(selection),
      messages_(messages) {}

std::optional<ExportPrintController::Selection> ExportPrintController::selection() {
    library::RecordLibrary* library = session_.library();
    if (library == nullptr) {
        messages_.showMessage(MessageBar::Kind::Error, tr("No library is open."));
        return std::nullopt;
    }
    try {
        Selection selection;
        const library::RecordFilter filter = selection_.exportFilter();
        selection.filterText = library::FilterWords(filter);
        selection.records = library::SelectRecords(*library, filter, library::RecordDetail::Full);
        InTableOrder(selection.records,
                     library::TestListFingerprints(*library, filter, model_.order()));
        selection.report.testedBy = RecordsSettings().testedBy().toStdString();
        selection.report.leadingFacts = library::SelectionReportFacts(*library, filter);
        selection.report.assetReport = !filter.asset.empty();
        selection.report.assetLevels = library::SelectionAssetLevels(filter);
        return selection;
    } catch (const library::LibraryError& e) {
        messages_.showMessage(MessageBar::Kind::Error,
                              ReadFailureInWindowWords(QString::fromStdString(e.what())));
        return std::nullopt;
    }
}

bool ExportPrintController::exportTo(const QString& file) {
    const std::filesystem::path path = QFile::encodeName(file).toStdString();
    const auto format = ExportFormatOfFile(path);
    if (!format) {
        messages_.showMessage(MessageBar::Kind::Error,
                              tr("%1: the name must end in .csv, .json or .pdf").arg(file));
        return false;
    }
    auto tests = selection();
    if (!tests) {
        return false;
    }
    if (*format == ExportFormat::Pdf) {
        KeptMessages told;
        const bool written =
            WritePdfExport(tests->records, tests->filterText, path, told, tests->report);
        messages_.showMessage(written ? MessageBar::Kind::Information : MessageBar::Kind::Error,
                              QString::fromStdString(told.text()));
        return written;
    }
    const std::string bytes = ExportText(*format, tests->records);
    std::string error;
    if (!writeOutputFile(path, std::span<const char>(bytes.data(), bytes.size()), error)) {
        messages_.showMessage(
            MessageBar::Kind::Error,
            tr("The export could not be written: %1").arg(QString::fromStdString(error)));
        return false;
    }
    messages_.showMessage(MessageBar::Kind::Information,
                          tr("%1 tests exported to %2").arg(tests->records.size()).arg(file));
    return true;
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
        exportTo(file);
    }
}

void ExportPrintController::print() {
    EnsureTestedBy(&window_);
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, &window_);
    preview.setWindowTitle(tr("Print Preview — Varne Records"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { printTo(*target); });
    preview.exec();
}

} // namespace varne::records
