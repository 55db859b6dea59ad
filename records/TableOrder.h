#pragma once

#include "library/RecordSelection.h"

#include <QString>
#include <string>
#include <vector>

namespace varne::library {
class RecordLibrary;
}

namespace varne::records {

// The fingerprints of the tests `filter` selects in the order `orderSql` (the table's, as
// RecordTableModel::orderSql gives it): so an export or a print lists them as the table shows
// them. Throws LibraryError when the library cannot be read.
std::vector<std::string> TableOrder(library::RecordLibrary& library,
                                    const library::RecordFilter& filter, const QString& orderSql);

// Puts `records` in the order of `fingerprints`; any not among them keep their order after.
void InTableOrder(std::vector<library::LibraryRecord>& records,
                  const std::vector<std::string>& fingerprints);

} // namespace varne::records
