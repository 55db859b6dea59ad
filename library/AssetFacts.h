#pragma once

#include "library/Assets.h"
#include "library/RecordSelection.h"
#include "report/model/ReportFacts.h"

namespace varne::library {

// The asset's fields as lines of a report's header: its path, and those of kind, maker, model,
// serial number, test interval, latest test (with its verdict), the date the due date counts from
// (its latest test that did not fail), due date and notes that it has.
ReportFacts AssetReportFacts(const AssetOverview& asset);

// The header lines a report of the filter's tests opens with: the asset's fields when the
// filter names an asset (nothing when it names none, or one that is not there). Throws
// LibraryError when the library cannot be read.
ReportFacts SelectionReportFacts(RecordLibrary& library, const RecordFilter& filter);

// The levels of the filter's asset path (PdfExportOptions::assetLevels); 0 without one.
std::size_t SelectionAssetLevels(const RecordFilter& filter);

} // namespace varne::library
