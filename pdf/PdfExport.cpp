/*
 * Builds the content of a PDF report of exported tests and writes it. ExportReport fills
 * PdfReportContent with facts in a fixed order: the options' leading facts, those ExportFacts
 * derives from the filter text and test count, then today's date as "Made". It then adds the
 * tests, asset settings and tester. WritePdfExport builds that content and hands it to
 * PdfReportFile, which writes it to the given file; the span overloads first wrap records with
 * TestsInMemory.
 */
#include "pdf/PdfExport.h"

#include "base/LoginName.h"
#include "export/ExportText.h"
#include "pdf/PdfReportFile.h"

#include <QDate>

namespace varne {

ExportReport::ExportReport(PdfReportTests tests, const std::string& filterText,
                           const PdfExportOptions& options) {
    content_.facts = options.leadingFacts;
    // tests.count is read here, before the tests are moved into the content below.
    for (ReportFact& fact : ExportFacts(filterText, tests.count)) {
        content_.facts.push_back(std::move(fact));
    }
    content_.facts.push_back({"Made", QDate::currentDate().toString(Qt::ISODate).toStdString()});
    content_.tests = std::move(tests);
    content_.assetReport = options.assetReport;
    content_.assetLevels = options.assetLevels;
    // An empty name falls back to FullUserName.
    content_.testedBy = options.testedBy.empty() ? FullUserName() : options.testedBy;
}

ExportReport::ExportReport(std::span<const ExportedRecord> records, const std::string& filterText,
                           const PdfExportOptions& options)
    : ExportReport(TestsInMemory(records), filterText, options) {}

bool WritePdfExport(PdfReportTests tests, const std::string& filterText,
                    const std::filesystem::path& file, MessageSink& messages,
                    const PdfExportOptions& options, const PdfProgress& progress) {
    const ExportReport report(std::move(tests), filterText, options);
    PdfReportOptions fileOptions;
    fileOptions.outputFile = file;
    PdfReportFile pdf(messages, std::move(fileOptions));
    return pdf.WritePdfReport(report.content(), progress);
}

bool WritePdfExport(std::span<const ExportedRecord> records, const std::string& filterText,
                    const std::filesystem::path& file, MessageSink& messages,
                    const PdfExportOptions& options) {
    // No progress callback is passed, so this overload uses the default PdfProgress.
    return WritePdfExport(TestsInMemory(records), filterText, file, messages, options);
}

} // namespace varne
