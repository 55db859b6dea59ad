#pragma once

#include "library/Assets.h"
#include "report/model/ReportFacts.h"

namespace varne::library {

// The asset's fields as lines of a report's header: its path, and those of kind, maker, model,
// serial number, test interval, latest test, due date and notes that it has.
ReportFacts AssetReportFacts(const AssetOverview& asset);

} // namespace varne::library
