#pragma once

#include "export/ExportedRecord.h"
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
