#include "pdf/PdfReportFile.h"

#include "base/MessageSink.h"
#include "pdf/PdfReportDocument.h"
#include "report/desktop/DocumentOpener.h"
#include "report/files/OutputFile.h"
#include "report/files/ReportFileName.h"

namespace varne {

namespace fs = std::filesystem;

namespace {

constexpr auto kNoViewer = "No PDF viewer was found to open the report.";
constexpr auto kViewerFailed = "The PDF viewer could not open the report.";

} // namespace

PdfReportFile::PdfReportFile(MessageSink& messages, PdfReportOptions options)
    : messages_(messages), options_(std::move(options)) {}

bool PdfReportFile::save(std::span<const char> bytes, std::string& error) {
    if (!options_.outputFile.empty()) {
        if (!writeOutputFile(options_.outputFile, bytes, error)) {
            return false;
        }
        savedPath_ = options_.outputFile;
        return true;
    }
    std::error_code ignored;
    const fs::path directory = options_.outputDirectory.empty()
                                   ? fs::current_path(ignored) / "Varne_Report"
                                   : options_.outputDirectory;
    const auto now = options_.clock ? options_.clock() : std::chrono::system_clock::now();
    auto saved = writeNewReportFile(fs::absolute(directory, ignored), now, ".pdf", bytes, error);
    if (!saved) {
        return false;
    }
    savedPath_ = std::move(*saved);
    return true;
}

bool PdfReportFile::WritePdfReport(std::span<const TestRecord> records, const ReportFacts& facts) {
    return WritePdfReport(PdfReportContent{facts, records});
}

bool PdfReportFile::WritePdfReport(const PdfReportContent& content) {
    savedPath_.clear();
    QString renderError;
    const QByteArray pdf = RenderPdfReport(content, renderError);
    std::string error;
    if (pdf.isEmpty()) {
        error = renderError.toStdString();
    } else if (save(std::span<const char>(pdf.constData(), static_cast<std::size_t>(pdf.size())),
                    error)) {
        // A report sent to standard output has no file to open.
        if (options_.opener != nullptr && !IsStandardOutputName(savedPath_)) {
            const OpenOutcome outcome = options_.opener->Open(savedPath_);
            if (outcome == OpenOutcome::NoApplication) {
                messages_.error(kNoViewer);
            } else if (outcome == OpenOutcome::Failed) {
                messages_.error(kViewerFailed);
            }
        }
        messages_.information("Save Success!!!",
                              "PDF report saved as " + OutputDisplayName(savedPath_));
        return true;
    }
    messages_.error("The PDF report could not be saved: " + error);
    return false;
}

} // namespace varne
