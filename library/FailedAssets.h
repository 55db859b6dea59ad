#pragma once

#include <QDate>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace varne::library {

class RecordLibrary;

// Why an asset failed: the test kinds of its expectations whose latest test on it failed.
struct FailedKinds {
    // The date of the earliest of those failed tests; none when none of them has a real date.
    std::optional<QDate> since;
    std::vector<std::string> kinds; // as the rules name them, sorted, each once
};

// The assets whose latest test of some kind failed, by id, each on its own tests (a relay's
// functions are not rolled up into it). The kinds are the test kinds of the asset's expectations
// (case ignored). A kind's latest test is the newest test of the asset (by test time, then the
// one added last; a test without a real date only where no dated one is) whose stored checks
// of a rule of that kind passed or failed; the kind failed when one of those checks failed. So
// a CT whose knee point failed stays failed after a winding test of another kind passed, until
// a test of the failed kind passes; a test assessed before the kind had an expectation does not
// count for it. Stored verdicts count only on the asset they were assessed for, as everywhere.
// Throws LibraryError when the library cannot be read.
std::unordered_map<std::int64_t, FailedKinds> FailedAssets(RecordLibrary& library);

// `other` added to `into`: the kinds of both, since the earlier date.
void AddFailure(std::optional<FailedKinds>& into, const FailedKinds& other);

// "the latest pick up test failed", "the latest tests of ct and winding failed".
std::string FailureText(const FailedKinds& failed);

} // namespace varne::library
