#include "pdf/PdfExport.h"

#include "base/LoginName.h"
#include "export/DriftSeries.h"
#include "export/ExportText.h"
#include "export/ReportNumber.h"
#include "pdf/PdfReportDocument.h"
#include "pdf/PdfReportFile.h"

#include <algorithm>
#include <vector>

namespace varne {

bool WritePdfExport(std::span<const ExportedRecord> records, const std::string& filterText,
                    const std::filesystem::path& file, MessageSink& messages,
                    const PdfExportOptions& options) {
    std::vector<TestRecord> tests;
    std::vector<std::vector<std::string>> notes;
    std::vector<ExportedAssessment> assessments;
    tests.reserve(records.size());
    notes.reserve(records.size());
    assessments.reserve(records.size());
    for (const ExportedRecord& exported : records) {
        tests.push_back(exported.record);
        std::vector<std::string>& lines = notes.emplace_back();
        for (const ExportedNote& note : exported.notes) {
            lines.push_back("Note " + NoteLine(note));
        }
        assessments.push_back(exported.assessment);
    }
    ReportFacts facts = options.leadingFacts;
    for (ReportFact& fact : ExportFacts(filterText, tests.size())) {
        facts.push_back(std::move(fact));
    }
    const bool assessed =
        options.assetReport || std::any_of(records.begin(), records.end(), [](const auto& r) {
            return r.assessment.assessedAt.has_value();
        });
    const std::vector<DriftSeries> drift =
        assessed ? DriftSeriesOf(records) : std::vector<DriftSeries>{};
    const PdfAssessment assessment{assessments, drift,
                                   options.testedBy.empty() ? FullUserName() : options.testedBy,
                                   ReportNumber(records)};
    PdfReportOptions fileOptions;
    fileOptions.outputFile = file;
    PdfReportFile pdf(messages, std::move(fileOptions));
    return pdf.WritePdfReport(
        PdfReportContent{facts, tests, notes, assessed ? &assessment : nullptr});
}

} // namespace varne
