#include "pdf/PdfExport.h"

#include "pdf/PdfReportFile.h"
#include "report/model/ReportFacts.h"

#include <vector>

namespace varne {

bool WritePdfExport(std::span<const ExportedRecord> records, const std::string& filterText,
                    const std::filesystem::path& file, MessageSink& messages) {
    std::vector<TestRecord> tests;
    tests.reserve(records.size());
    for (const ExportedRecord& exported : records) {
        tests.push_back(exported.record);
    }
    PdfReportOptions options;
    options.outputFile = file;
    PdfReportFile pdf(messages, std::move(options));
    return pdf.WritePdfReport(tests, ExportFacts(filterText, tests.size()));
}

} // namespace varne
