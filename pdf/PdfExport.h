#pragma once

#include "export/ExportedRecord.h"
#include "pdf/PdfReportDocument.h"
#include "report/model/ReportFacts.h"

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace varne {

class MessageSink;

// The report of exported records: its header opening with `leadingFacts` (an asset's fields)
// and naming the filters and the number of records, each record's notes under its row. The
// pages WritePdfExport writes and the records window prints.
class ExportReport {
public:
    ExportReport(std::span<const ExportedRecord> records, const std::string& filterText,
                 ReportFacts leadingFacts = {});
    // Refers to the report, which outlives it.
    PdfReportContent content() const;

private:
    ReportFacts facts_;
    std::vector<TestRecord> tests_;
    std::vector<std::vector<std::string>> notes_;
};

// The PDF report of exported records in `file` (through the output road), its header opening
// with `leadingFacts` (an asset's fields) and naming the filters and the number of records, each
// record's notes under its row: what `varne export --format pdf` and the records window write.
// False when it cannot be saved; either way `messages` is told.
bool WritePdfExport(std::span<const ExportedRecord> records, const std::string& filterText,
                    const std::filesystem::path& file, MessageSink& messages,
                    ReportFacts leadingFacts = {});

} // namespace varne
