#pragma once

#include "assessment/Expectation.h"
#include "library/AssetPath.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace varne::library {

class RecordLibrary;

// An expectation of an asset as the library keeps it: the rule's texts as typed, who added it
// and when (UTC).
struct StoredExpectation {
    std::int64_t id = 0;
    std::int64_t assetId = 0;
    assessment::ExpectationText text;
    std::string addedAt;
    std::string user;
};

// The asset's expectations in the order they were added: the first is number 1. Throws
// EditRefused when the asset is missing.
std::vector<StoredExpectation> AssetExpectations(RecordLibrary& library, const AssetPath& path);

// The expectations of the asset of this id, in the order they were added.
std::vector<StoredExpectation> ExpectationsOfAsset(RecordLibrary& library, std::int64_t assetId);

// The same for each of these assets, read together: every asset asked for has its entry (empty
// when it has no expectation).
std::unordered_map<std::int64_t, std::vector<StoredExpectation>>
ExpectationsOfAssets(RecordLibrary& library, std::span<const std::int64_t> assetIds);

// What is wrong with the texts of a rule before it is read: one that is not UTF-8 or longer
// than kLongestName characters; empty when nothing is.
std::string ExpectationTextProblem(const assessment::ExpectationText& text);

// Adds an expectation to the asset, kept with the time and `user`. Stored verdicts stay as they
// are until their tests are assessed again. Throws EditRefused when the asset is missing or the
// rule is malformed (the reason names what is wrong).
StoredExpectation AddExpectation(RecordLibrary& library, const AssetPath& path,
                                 const assessment::ExpectationText& text, const std::string& user);

// Removes the asset's expectation of this number (as AssetExpectations counts them) and gives
// it. Throws EditRefused when the asset is missing or has no such expectation.
StoredExpectation RemoveExpectation(RecordLibrary& library, const AssetPath& path,
                                    std::size_t number);

// Removes the asset's expectations of these numbers (as AssetExpectations counts them before
// any is removed; a number given twice is removed once), all or none, and gives them in the
// order of their numbers. Throws EditRefused when the asset is missing or a number names no
// expectation.
std::vector<StoredExpectation> RemoveExpectations(RecordLibrary& library, const AssetPath& path,
                                                  std::vector<std::size_t> numbers);

// Replaces the asset's expectation of this number by a new one, as a removal and an addition in
// one change (the new one comes last, so the verdicts that used the old rule keep it); gives the
// removed and the added. Throws EditRefused as RemoveExpectation and AddExpectation do, and
// changes nothing then.
std::pair<StoredExpectation, StoredExpectation>
ReplaceExpectation(RecordLibrary& library, const AssetPath& path, std::size_t number,
                   const assessment::ExpectationText& text, const std::string& user);

// One expectation as `varne expect --list` prints it: "Pick up | Pick up | nominal 1.0A ± 5%".
std::string ExpectationLine(const assessment::ExpectationText& text);

} // namespace varne::library
