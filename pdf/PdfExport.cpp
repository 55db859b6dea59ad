#include "pdf/PdfExport.h"

#include "base/LoginName.h"
#include "export/DriftSeries.h"
#include "export/ExportText.h"
#include "export/ReportNumber.h"
#include "pdf/PdfReportFile.h"

#include <QDate>
#include <algorithm>
#include <vector>

namespace varne {

std::string PathBelow(const std::string& path, std::size_t levels) {
    std::size_t at = 0;
    for (std::size_t level = 0; level < levels; ++level) {
        at = path.find('/', at);
        if (at == std::string::npos) {
            return {};
        }
        ++at;
    }
    return path.substr(at);
}

ExportReport::ExportReport(std::span<const ExportedRecord> records, const std::string& filterText,
                           const PdfExportOptions& options)
    : facts_(options.leadingFacts) {
    tests_.reserve(records.size());
    notes_.reserve(records.size());
    assessments_.reserve(records.size());
    // Tests of more than one asset (or some of none): each row says whose it is.
    const bool manyAssets =
        !records.empty() && std::any_of(records.begin(), records.end(), [&](const auto& r) {
            return r.asset != records.front().asset;
        });
    for (const ExportedRecord& exported : records) {
        tests_.push_back(exported.record);
        std::vector<std::string>& lines = notes_.emplace_back();
        // An asset's report names the asset below it that each test is on; a selection of
        // several assets names each row's asset.
        if (options.assetLevels > 0) {
            if (exported.asset) {
                if (const std::string below = PathBelow(*exported.asset, options.assetLevels);
                    !below.empty()) {
                    lines.push_back("Tested on " + below);
                }
            }
        } else if (manyAssets) {
            lines.push_back("Asset " + exported.asset.value_or("none"));
        }
        for (const ExportedNote& note : exported.notes) {
            lines.push_back("Note " + NoteLine(note));
        }
        assessments_.push_back(exported.assessment);
    }
    for (ReportFact& fact : ExportFacts(filterText, tests_.size())) {
        facts_.push_back(std::move(fact));
    }
    facts_.push_back({"Made", QDate::currentDate().toString(Qt::ISODate).toStdString()});
    const bool assessed =
        options.assetReport || std::any_of(records.begin(), records.end(), [](const auto& r) {
            return r.assessment.assessedAt.has_value();
        });
    if (assessed) {
        drift_ = DriftSeriesOf(records);
        assessment_ = PdfAssessment{assessments_, drift_,
                                    options.testedBy.empty() ? FullUserName() : options.testedBy,
                                    ReportNumber(records)};
    }
}

PdfReportContent ExportReport::content() const {
    return PdfReportContent{facts_, tests_, notes_, assessment_ ? &*assessment_ : nullptr};
}

bool WritePdfExport(std::span<const ExportedRecord> records, const std::string& filterText,
                    const std::filesystem::path& file, MessageSink& messages,
                    const PdfExportOptions& options) {
    const ExportReport report(records, filterText, options);
    PdfReportOptions fileOptions;
    fileOptions.outputFile = file;
    PdfReportFile pdf(messages, std::move(fileOptions));
    return pdf.WritePdfReport(report.content());
}

} // namespace varne
