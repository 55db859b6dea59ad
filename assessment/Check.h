#pragma once

#include "assessment/Expectation.h"
#include "assessment/Verdict.h"
#include "report/model/TestRecord.h"

#include <optional>
#include <span>
#include <string>

namespace varne::assessment {

// One expectation applied to one test, with everything the library keeps of the rule it used.
// The numbers are in the unit of the quantity as the test measured it, so the rule's "40ms" is
// 0.04 for a time in s; they are absent where the check could not work them out.
struct Check {
    std::string quantity; // the test's name of the quantity, or the rule's when it has none
    std::string unit;     // the quantity's unit; empty for a quantity without one or missing
    std::optional<double> measured; // absent when missing, NaN or infinite
    std::optional<double> nominal;
    std::optional<double> tolerance; // as computed: the larger part where both are given
    std::optional<double> low;       // nominal - tolerance
    std::optional<double> high;      // nominal + tolerance
    std::optional<double> min;
    std::optional<double> max;
    // The rule as given; empty where it gave no such part.
    std::string nominalText;
    std::string toleranceText;
    std::string minText;
    std::string maxText;
    Verdict verdict = Verdict::NotAssessed;
    // Why the check was not assessed or failed, such as "units differ: the rule is in s, Time
    // is in C" or "below the low limit 0.950 A"; empty when it passed.
    std::string reason;
};

// Checks the quantity the expectation names (matched whole, case ignored; the first of that
// name) among a test's quantities. With nominal n and tolerance t it passes when
// n - t <= m <= n + t, with min when m >= min, with max when m <= max: all that the rule gives.
// A limit holds with a relative slack of 1e-9, and a measured value that is the nearest single-
// precision number to a limit (as the tester stores its values) counts as on it. Not assessed,
// with the reason, when the test has no such quantity, the units cannot be compared after
// converting the prefixes m and k, the rule does not fit in a double in the quantity's unit, or
// the measured value is NaN or infinite.
Check AssessQuantity(const Expectation& expectation, std::span<const Quantity> quantities);

// The least measured value that is at or above `limit`, and the greatest at or below it, with
// the slack AssessQuantity gives a limit.
double LowestMeeting(double limit);
double HighestMeeting(double limit);

} // namespace varne::assessment
