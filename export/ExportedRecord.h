#pragma once

#include "assessment/Check.h"
#include "assessment/Verdict.h"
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

// A test's stored assessment: its verdict on the asset it belongs to, when it was assessed (UTC,
// ISO 8601; none when it never was) and its checks, in the order of the asset's expectations.
struct ExportedAssessment {
    assessment::Verdict verdict = assessment::Verdict::NotAssessed;
    std::optional<std::string> assessedAt = {};
    std::vector<assessment::Check> checks = {};
};

// A test as the exports write it: the record, its fingerprint and the times of the downloads
// that held it, oldest first, in UTC ("2026-12-01T07:30:00Z": one form whatever the offset of
// the computer that made each download); the path of the asset it belongs to and its notes,
// oldest first; its assessment.
struct ExportedRecord {
    TestRecord record;
    std::string fingerprint;
    std::vector<std::string> downloads;
    std::optional<std::string> asset = {};
    std::vector<ExportedNote> notes = {};
    ExportedAssessment assessment = {};
};

} // namespace varne
