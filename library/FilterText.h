#pragma once

#include "library/RecordSelection.h"

#include <string>

namespace varne::library {

// The filters of a selection as the options that give it, as a PDF export's header names them:
// "--since 2026-11-01 --kind CT --search relay --limit 10 --new"; empty when there are none.
std::string FilterText(const RecordFilter& filter);

// The same filters in words, as a PDF report's header names them for its reader: "tested
// 2026-11-01 to 2026-11-30; kind "CT Test"; with the words "relay"; asset North/Bay 3 and the
// assets below it; verdict fail; new in the latest download; 4 selected tests"; empty when there
// are none.
std::string FilterWords(const RecordFilter& filter);

} // namespace varne::library
