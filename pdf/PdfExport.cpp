#include "pdf/PdfExport.h"

#include "export/ExportText.h"
#include "pdf/PdfReportDocument.h"
#include "pdf/PdfReportFile.h"

#include <vector>

namespace varne {

bool WritePdfExport(std::span<const ExportedRecord> records, const std::string& filterText,
                    const std::filesystem::path& file, MessageSink& messages,
                    ReportFacts leadingFacts) {
    std::vector<TestRecord> tests;
    std::vector<std::vector<std::string>> notes;
    tests.reserve(records.size());
    notes.reserve(records.size());
    for (const ExportedRecord& exported : records) {
        tests.push_back(exported.record);
        std::vector<std::string>& lines = notes.emplace_back();
        for (const ExportedNote& note : exported.notes) {
            lines.push_back("Note " + NoteLine(note));
        }
    }
    ReportFacts facts = std::move(leadingFacts);
    for (ReportFact& fact : ExportFacts(filterText, tests.size())) {
        facts.push_back(std::move(fact));
    }
    PdfReportOptions options;
    options.outputFile = file;
    PdfReportFile pdf(messages, std::move(options));
    return pdf.WritePdfReport(PdfReportContent{facts, tests, notes});
}

} // namespace varne
