#pragma once

#include "library/Assessing.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varne::library {

class RecordLibrary;

// The stored verdicts and checks of some tests as they stood: what a change of them takes back.
struct VerdictSnapshot {
    struct Verdict {
        std::int64_t recordId = 0;
        std::int64_t assetId = 0;
        std::string verdict;
        std::string assessedAt;
    };
    struct Check {
        std::int64_t recordId = 0;
        int ordinal = 0;
        std::int64_t ruleId = 0;
        std::optional<double> measured;
        std::string verdict;
        std::string reason;
    };
    std::vector<std::int64_t> tests; // every test taken, with a verdict or not
    std::vector<Verdict> verdicts;
    std::vector<Check> checks;
};

// Inside an edit: the verdicts and checks of these tests now.
VerdictSnapshot SnapshotVerdicts(RecordLibrary& library, std::span<const std::int64_t> recordIds);

// Inside an edit: the tests' verdicts and checks put back as the snapshot holds them, for the
// tests still on the asset they were assessed for; a test moved meanwhile keeps what it has.
void RestoreVerdicts(RecordLibrary& library, const VerdictSnapshot& snapshot);

// The asset's tests assessed again in one edit, with their verdicts before and after.
struct AssetAssessment {
    AssessmentOutcome outcome;
    VerdictSnapshot before;
    VerdictSnapshot after;
};
AssetAssessment AssessAssetTests(RecordLibrary& library, std::int64_t assetId,
                                 const AssessProgress& progress = {});

// The number of tests of the asset (its own).
std::size_t CountAssetTests(RecordLibrary& library, std::int64_t assetId);

} // namespace varne::library
