#pragma once

#include "report/model/TestRecord.h"

#include <string>
#include <vector>

namespace varne {

// A test as the exports write it: the record, its fingerprint and the times of the downloads
// that held it, oldest first, in UTC ("2026-12-01T07:30:00Z"): one form whatever the offset of
// the computer that made each download.
struct ExportedRecord {
    TestRecord record;
    std::string fingerprint;
    std::vector<std::string> downloads;
};

} // namespace varne
