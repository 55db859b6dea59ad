#pragma once

#include "library/RecordSelection.h"

#include <string>

namespace varne::library {

// The filters of a selection as the options that give it, as a PDF export's header names them:
// "--since 2026-11-01 --kind CT --search relay --limit 10 --new"; empty when there are none.
std::string FilterText(const RecordFilter& filter);

} // namespace varne::library
