/*
 * Maps format names and file extensions to an ExportFormat, turns a record filter back into the
 * command-line options that select it, and writes the export itself: CSV or JSON text through the
 * stream writers, or a PDF report through PdfReportFile. ExportFormatOfFile lowercases the
 * extension and passes it to ExportFormatNamed, so both accept the same names. For a PDF, the
 * records are copied out of their export wrappers and handed to the report writer together with
 * header facts built from the filter text and the record count. No state is kept between calls.
 */
#include "export/ExportFile.h"

#include "export/CsvExport.h"
#include "export/JsonExport.h"
#include "pdf/PdfReportFile.h"
#include "report/model/ReportFacts.h"

#include <QString>
#include <sstream>
#include <vector>

namespace varne {

std::optional<ExportFormat> ExportFormatNamed(std::string_view name) {
    if (name == "csv") {
        return ExportFormat::Csv;
    }
    if (name == "json") {
        return ExportFormat::Json;
    }
    if (name == "pdf") {
        return ExportFormat::Pdf;
    }
    return std::nullopt;
}

// The extension includes its dot, so anything shorter than two characters (no extension, or a bare
// dot) names no format. For example, "Report.CSV" gives ".csv", and then "csv" once the dot is
// dropped.
std::optional<ExportFormat> ExportFormatOfFile(const std::filesystem::path& file) {
    const QString extension = QString::fromStdString(file.extension().string()).toLower();
    if (extension.size() < 2) {
        return std::nullopt;
    }
    return ExportFormatNamed(extension.mid(1).toStdString());
}

std::string ExportFilterText(const library::RecordFilter& filter) {
    std::string text;
    // Parts are joined by one blank, with none before the first, so the parts appear in the fixed
    // order below whatever order the filter was set in.
    const auto add = [&text](const std::string& part) { text += text.empty() ? part : " " + part; };
    if (filter.since) {
        add("--since " + filter.since->toString(Qt::ISODate).toStdString());
    }
    if (filter.until) {
        add("--until " + filter.until->toString(Qt::ISODate).toStdString());
    }
    if (!filter.kind.empty()) {
        add("--kind " + filter.kind);
    }
    if (!filter.search.empty()) {
        add("--search " + filter.search);
    }
    if (filter.limit) {
        add("--limit " + std::to_string(*filter.limit));
    }
    if (filter.onlyNew) {
        add("--new");
    }
    return text;
}

std::string ExportText(ExportFormat format, std::span<const ExportedRecord> records) {
    std::ostringstream text;
    // Only Json is tested for: every other format is written as CSV.
    if (format == ExportFormat::Json) {
        WriteJsonExport(text, records);
    } else {
        WriteCsvExport(text, records);
    }
    return std::move(text).str();
}

bool WritePdfExport(std::span<const ExportedRecord> records, const std::string& filterText,
                    const std::filesystem::path& file, MessageSink& messages) {
    // The report writer takes plain TestRecords, so each record is copied out of its wrapper.
    // Fingerprints, downloads, assets and notes do not reach the PDF.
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
