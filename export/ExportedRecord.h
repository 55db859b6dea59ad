#pragma once

#include "report/model/TestRecord.h"

#include <optional>
#include <string>
#include <vector>

namespace varne {

// A note added to a test: when (UTC, ISO 8601), by whom (a login name), what.
struct ExportedNote {
    std::string time;
    std::string user;
    std::string text;
};

// A test as the exports write it: the record, its fingerprint and the times of the downloads
// that held it, oldest first, in UTC ("2026-12-01T07:30:00Z": one form whatever the offset of
// the computer that made each download); the path of the asset it belongs to and its notes,
// oldest first.
struct ExportedRecord {
    TestRecord record;
    std::string fingerprint;
    std::vector<std::string> downloads;
    std::optional<std::string> asset = {};
    std::vector<ExportedNote> notes = {};
};

} // namespace varne
