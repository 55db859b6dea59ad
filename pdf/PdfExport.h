#pragma once

#include "export/ExportedRecord.h"
#include "pdf/PdfReportDocument.h"
#include "report/model/ReportFacts.h"

#include <filesystem>
#include <span>
#include <string>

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

// The report of exported records: its header opening with the options' facts and naming the
// filters, the number of records and the day it was made, each record's notes under its row
// (after the record's asset, when the records are of more than one), and for assessed tests
// what PdfReportContent tells of them. The pages WritePdfExport writes and the records window
// prints.
class ExportReport {
public:
    ExportReport(PdfReportTests tests, const std::string& filterText,
                 const PdfExportOptions& options = {});
    // Of records in memory, which outlive the report.
    ExportReport(std::span<const ExportedRecord> records, const std::string& filterText,
                 const PdfExportOptions& options = {});

    const PdfReportContent& content() const { return content_; }

private:
    PdfReportContent content_;
};

// The PDF report of exported records in `file` (through the output road: written a page at a
// time into a temporary file put in place when whole), its header opening with the options'
// facts and naming the filters and the number of records, each record's notes under its row;
// for assessed tests what PdfReportContent tells of them: what `varne export --format pdf` and
// the records window write. `progress` is told as it goes and may stop it. False when it cannot
// be saved or was stopped (nothing is written then); either way `messages` is told.
bool WritePdfExport(PdfReportTests tests, const std::string& filterText,
                    const std::filesystem::path& file, MessageSink& messages,
                    const PdfExportOptions& options = {}, const PdfProgress& progress = {});
bool WritePdfExport(std::span<const ExportedRecord> records, const std::string& filterText,
                    const std::filesystem::path& file, MessageSink& messages,
                    const PdfExportOptions& options = {});

} // namespace varne
