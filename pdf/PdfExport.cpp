#include "pdf/PdfExport.h"

#include "export/ExportText.h"
#include "pdf/PdfReportFile.h"

#include <vector>

namespace varne {

ExportReport::ExportReport(std::span<const ExportedRecord> records, const std::string& filterText,
                           ReportFacts leadingFacts)
    : facts_(std::move(leadingFacts)) {
    tests_.reserve(records.size());
    notes_.reserve(records.size());
    for (const ExportedRecord& exported : records) {
        tests_.push_back(exported.record);
        std::vector<std::string>& lines = notes_.emplace_back();
        for (const ExportedNote& note : exported.notes) {
            lines.push_back("Note " + NoteLine(note));
        }
    }
    for (ReportFact& fact : ExportFacts(filterText, tests_.size())) {
        facts_.push_back(std::move(fact));
    }
}

PdfReportContent ExportReport::content() const {
    return PdfReportContent{facts_, tests_, notes_};
}

bool WritePdfExport(std::span<const ExportedRecord> records, const std::string& filterText,
                    const std::filesystem::path& file, MessageSink& messages,
                    ReportFacts leadingFacts) {
    const ExportReport report(records, filterText, std::move(leadingFacts));
    PdfReportOptions options;
    options.outputFile = file;
    PdfReportFile pdf(messages, std::move(options));
    return pdf.WritePdfReport(report.content());
}

} // namespace varne
