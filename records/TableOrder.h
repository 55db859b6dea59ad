#pragma once

#include "library/RecordSelection.h"

#include <string>
#include <vector>

namespace varne::records {

// Puts `records` in the order of `fingerprints`; any not among them keep their order after.
void InTableOrder(std::vector<library::LibraryRecord>& records,
                  const std::vector<std::string>& fingerprints);

} // namespace varne::records
