#pragma once

#include "export/ExportedRecord.h"

#include <ostream>
#include <span>

namespace varne {

// Writes records as a JSON array, one object per line, while they come:
//   {"id" (the short test ID), "fingerprint", "type", "subtype", "option", "kind", "subkind",
//   "tested_at" (ISO 8601 or
//    null), "heading", "date", "result" (the report's lines joined by "\n"),
//    "quantities": [{"name", "value" (null when NaN or infinite), "unit"}],
//    "curve": [{"current_a", "voltage_v"}], "knee_point": {"voltage_v", "current_a"} (after
//    IEC 61869-2, between the measured points) or null, "downloads": [ISO 8601 times, oldest
//    first], "asset" (the path of the asset the test belongs to, or null), "notes": [{"time"
//    (UTC), "user", "text"}, oldest first], "assessment": {"verdict" ("pass", "fail", "not
//    assessed"), "assessed_at" (UTC, or null when never), "checks": [{"quantity", "unit",
//    "measured", "nominal", "tolerance", "low", "high", "min", "max" (in the quantity's unit),
//    "verdict", "reason"}] (a number the check does not have, and an empty reason, are null;
//    the unit is "" for a quantity without one)}}
// Strings are written as valid UTF-8; numbers in the C conventions, with the fewest digits that
// read back to the stored value. The array is closed by finish(); a writer never finished leaves
// it open.
class JsonExportWriter {
public:
    explicit JsonExportWriter(std::ostream& out);

    void write(const ExportedRecord& record);
    void finish();

private:
    std::ostream& out_;
    bool first_ = true;
    bool finished_ = false;
};

void WriteJsonExport(std::ostream& out, std::span<const ExportedRecord> records);

} // namespace varne
