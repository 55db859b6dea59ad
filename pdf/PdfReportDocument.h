#pragma once

#include "export/DriftSeries.h"
#include "export/ExportedRecord.h"
#include "report/model/ReportFacts.h"
#include "report/model/TestRecord.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

class QPagedPaintDevice;

namespace varne {

// What a report of assessed tests adds, for a reviewer to sign: after the header the summary of
// the verdicts, on each row its verdict and under its result lines each check (CheckLine), a
// failed row marked by a bar and a hatch beside its bold FAIL; after the rows a drift plot of
// each series; on the last page a sign-off block ("Tested by", "Checked by", "Approved by", each
// with a name, a date and a signature line); in every footer the report's number.
struct PdfAssessment {
    std::span<const ExportedAssessment> rows; // by the record's index, as many as the records
    std::span<const DriftSeries> drift;
    std::string testedBy;     // the name under "Tested by"; the others are left for a hand
    std::string reportNumber; // ReportNumber of the tests
};

// What a PDF report shows: a header of facts about where the records come from, then one table
// row per record in the order given, each excitation curve plotted with its knee point and the
// record's notes under it; for assessed tests what PdfAssessment adds.
struct PdfReportContent {
    ReportFacts facts;
    std::span<const TestRecord> records;
    // Lines printed under a record's row (its notes), by the record's index; may be shorter
    // than the records.
    std::span<const std::vector<std::string>> rowNotes = {};
    // None: a report without verdicts (a download's report).
    const PdfAssessment* assessment = nullptr;
};

// The resolution the report's pages are laid out at, in dots per inch.
inline constexpr int kReportResolution = 1200;

// Readies a paged device (a PDF writer, a printer) for the report's pages: A4 portrait without
// margins of its own (the pages draw theirs). Its resolution is set by its owner to
// kReportResolution.
bool SetReportPageLayout(QPagedPaintDevice& device);

// Paints the report's pages on a device readied by SetReportPageLayout at kReportResolution:
// the pages of RenderPdfReport, for the PDF writer or for a printer and its preview. False with
// `error` set when the device cannot take them.
bool PaintReport(QPagedPaintDevice& device, const PdfReportContent& content, QString& error);

// How many pages the report takes, laid out as PaintReport lays them out; 0 when no page device
// can be had to measure them on.
std::size_t ReportPageCount(const PdfReportContent& content);

// The report as PDF bytes: A4 portrait with a binding margin on the left, "page N of M" and the
// program's name and version in every footer, fonts embedded, plots as vector drawing. Empty
// with `error` set when the PDF cannot be made. Needs the GUI application object.
QByteArray RenderPdfReport(const PdfReportContent& content, QString& error);

} // namespace varne
