#pragma once

#include "export/DriftSeries.h"
#include "export/ExportedRecord.h"
#include "report/model/ReportFacts.h"
#include "report/model/TestRecord.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

class QIODevice;
class QPagedPaintDevice;

namespace varne {

// The tests of a report, given in order as often as it wants them: once to lay its pages out,
// once to paint them. `visit` calls its argument with each of the `count` tests; what it is given
// lasts until that call returns. It may throw what reading the tests throws.
struct PdfReportTests {
    std::size_t count = 0;
    std::function<void(const std::function<void(const ExportedRecord&)>&)> visit;
};

// Tests held in memory, which outlive what is made of them.
PdfReportTests TestsInMemory(std::span<const ExportedRecord> tests);

// What a PDF report shows: a header of facts about where the tests come from, then one table
// row per test in the order given, each excitation curve plotted with its knee point and the
// test's notes under it (after the test's asset, when the tests are of more than one).
// A report of assessed tests (an asset's report, or one where any test was assessed) adds, for
// a reviewer to sign: after the header the summary of the verdicts, on each row its verdict and
// under its result lines each check (CheckLine), a failed row marked by a bar and a hatch beside
// its bold FAIL; after the rows a drift plot of each series (DriftSeriesOf); on the last page a
// sign-off block ("Tested by", "Checked by", "Approved by", each with a name, a date and a
// signature line); in every footer the report's number (ReportNumber).
struct PdfReportContent {
    ReportFacts facts;
    PdfReportTests tests;
    // A report of an asset's tests: assessed even when none of its tests was.
    bool assetReport = false;
    // In a report of an asset's tests, the levels of its path: a test of an asset below it (a
    // function or stage of a relay) says which under its row ("Tested on I>>").
    std::size_t assetLevels = 0;
    // The name under "Tested by"; the others are left for a hand.
    std::string testedBy;
};

// Told how far a report has come: `done` of `total` steps (each test is a step of laying the
// pages out and one of painting them); false stops it.
using PdfProgress = std::function<bool(std::size_t done, std::size_t total)>;

// The levels of an asset path ("North/Bay 3/Feeder relay/I>>") below its first `levels`
// ("I>>" below 3); empty when it has no more levels.
std::string PathBelow(const std::string& path, std::size_t levels);

// The resolution the report's pages are laid out at, in dots per inch.
inline constexpr int kReportResolution = 1200;

// Readies a paged device (a PDF writer, a printer) for the report's pages: A4 portrait without
// margins of its own (the pages draw theirs). Its resolution is set by its owner to
// kReportResolution.
bool SetReportPageLayout(QPagedPaintDevice& device);

// Paints the report's pages on a device readied by SetReportPageLayout at kReportResolution:
// the pages of WritePdfReportTo, for the PDF writer or for a printer and its preview, a page at
// a time as the tests are read. False with `error` set when the device cannot take them, the
// tests cannot be read, or `progress` stopped it.
bool PaintReport(QPagedPaintDevice& device, const PdfReportContent& content, QString& error,
                 const PdfProgress& progress = {});

// How many pages the report takes, laid out as PaintReport lays them out; 0 when no page device
// can be had to measure them on or `progress` stopped it. Throws what reading the tests throws.
std::size_t ReportPageCount(const PdfReportContent& content, const PdfProgress& progress = {});

// Writes the report as PDF to `device`, a page at a time: A4 portrait with a binding margin on
// the left, "page N of M" and the program's name and version in every footer, fonts embedded,
// plots as vector drawing. False with `error` set when the PDF cannot be made (what was written
// then is no PDF). Needs the GUI application object.
bool WritePdfReportTo(QIODevice& device, const PdfReportContent& content, QString& error,
                      const PdfProgress& progress = {});

} // namespace varne
