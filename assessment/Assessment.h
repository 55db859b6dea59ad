#pragma once

#include "assessment/Check.h"
#include "assessment/Expectation.h"
#include "assessment/Verdict.h"
#include "report/model/TestRecord.h"

#include <span>
#include <string_view>
#include <vector>

namespace varne::assessment {

// The names of the knee point's quantities of an excitation curve.
inline constexpr std::string_view kKneeVoltage = "Knee voltage"; // V
inline constexpr std::string_view kKneeCurrent = "Knee current"; // A

// The quantities a test is assessed on: those of its record, then for an excitation curve with
// a knee point within its measured points (FindKneePoint) "Knee voltage" in V and "Knee
// current" in A.
std::vector<Quantity> AssessableQuantities(const TestRecord& record);

// A test's checks and its verdict.
struct Assessment {
    Verdict verdict = Verdict::NotAssessed;
    std::vector<Check> checks; // one for each expectation, in their order
};

// The verdict of a test from its checks (CombinedVerdict).
Verdict TestVerdict(std::span<const Check> checks);

// Assesses a test on the expectations of its asset that apply to its kind (the caller matches
// the test kind). No expectation gives no checks and "not assessed".
Assessment AssessTest(std::span<const Quantity> quantities,
                      std::span<const Expectation> expectations);
// The same on AssessableQuantities(record).
Assessment AssessTest(const TestRecord& record, std::span<const Expectation> expectations);

} // namespace varne::assessment
