#pragma once

#include "library/TestKey.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace varne::library {

class RecordLibrary;

// What an assessment of tests did.
struct AssessmentOutcome {
    std::size_t passed = 0;
    std::size_t failed = 0;
    // Tests of an asset none of whose expectations applied, or whose checks could not be
    // assessed.
    std::size_t notAssessed = 0;
    // Tests of no asset: not assessed, and no verdict kept for them.
    std::size_t unassigned = 0;

    std::size_t assessed() const { return passed + failed + notAssessed; }
    AssessmentOutcome& operator+=(const AssessmentOutcome& other);
};

// Assesses the tests on the expectations of the assets they belong to, in one edit: each test
// of an asset gets a stored verdict and its checks (replacing those it had), every check with
// the rule it used and the time (UTC). The expectations that apply to a test are those of its
// asset whose test kind is a part of the test's heading (its lines read as one, case ignored),
// in the order they were added. A test of no asset keeps no verdict. Throws LibraryError when
// the library cannot be written.
//
// `progress`, when given, is told how many of the tests are done after each batch of them; what
// it throws ends the assessment with the edit rolled back whole (a cancelled assessment leaves
// every verdict as it was).
using AssessProgress = std::function<void(std::size_t done, std::size_t total)>;
AssessmentOutcome AssessTests(RecordLibrary& library, std::span<const TestKey> tests,
                              const AssessProgress& progress = {});

// The same inside an edit that is under way (an assignment): the caller commits.
AssessmentOutcome AssessWithinEdit(RecordLibrary& library, std::span<const std::int64_t> recordIds,
                                   const AssessProgress& progress = {});

// Inside an edit: forgets the stored verdicts and checks of these tests (taken off their asset,
// whose rules they described).
void ForgetVerdicts(RecordLibrary& library, std::span<const std::int64_t> recordIds);

} // namespace varne::library
