#pragma once

#include "export/ExportedRecord.h"
#include "pdf/PdfReportDocument.h"
#include "report/model/ReportFacts.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varne {

class MessageSink;

// How an export's PDF report is made beyond its tests.
struct PdfExportOptions {
    // The facts the header opens with (an asset's fields).
    ReportFacts leadingFacts = {};
    // A report of an asset's tests: with its verdicts, drift plots and sign-off block even when
    // none of its tests was assessed. A report of any tests has them when one of its tests was.
    bool assetReport = false;
    // The name under "Tested by"; empty: the user's full name (FullUserName).
    std::string testedBy = {};
    // In a report of an asset's tests, the levels of its path: a test of an asset below it (a
    // function or stage of a relay) says which under its row ("Tested on I>>").
    std::size_t assetLevels = 0;
};

// The levels of an asset path ("North/Bay 3/Feeder relay/I>>") below its first `levels`
// ("I>>" below 3); empty when it has no more levels.
std::string PathBelow(const std::string& path, std::size_t levels);

// The report of exported records: its header opening with the options' facts and naming the
// filters, the number of records and the day it was made, each record's notes under its row
// (after the record's asset, when the records are of more than one), and for assessed tests
// what PdfAssessment adds. The pages WritePdfExport writes and the records window prints.
class ExportReport {
public:
    ExportReport(std::span<const ExportedRecord> records, const std::string& filterText,
                 const PdfExportOptions& options = {});
    // The content refers to the report, which stays where it is.
    ExportReport(const ExportReport&) = delete;
    ExportReport& operator=(const ExportReport&) = delete;

    // Refers to the report, which outlives it.
    PdfReportContent content() const;

private:
    ReportFacts facts_;
    std::vector<TestRecord> tests_;
    std::vector<std::vector<std::string>> notes_;
    std::vector<ExportedAssessment> assessments_;
    std::vector<DriftSeries> drift_;
    std::optional<PdfAssessment> assessment_;
};

// The PDF report of exported records in `file` (through the output road), its header opening
// with the options' facts and naming the filters and the number of records, each record's notes
// under its row; for assessed tests (see PdfExportOptions) what PdfAssessment adds: what
// `varne export --format pdf` and the records window write. False when it cannot be saved;
// either way `messages` is told.
bool WritePdfExport(std::span<const ExportedRecord> records, const std::string& filterText,
                    const std::filesystem::path& file, MessageSink& messages,
                    const PdfExportOptions& options = {});

} // namespace varne
