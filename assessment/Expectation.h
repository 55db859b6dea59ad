#pragma once

#include "assessment/ParseResult.h"
#include "assessment/Tolerance.h"
#include "assessment/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace varne::assessment {

// What a test of some kind should measure for one of its quantities: a nominal with its
// tolerance, a minimum, a maximum, or several of them, all of which must hold.
struct Expectation {
    std::string testKind; // matched against a test's heading by the caller
    std::string quantity; // a quantity's name, matched whole with case ignored
    std::optional<Value> nominal;
    std::optional<Tolerance> tolerance; // exactly when there is a nominal
    std::optional<Value> min;
    std::optional<Value> max;
};

// An expectation as typed on the command line or kept in the library.
struct ExpectationText {
    std::string testKind;
    std::string quantity;
    std::optional<std::string> nominal;
    std::optional<std::string> tolerance;
    std::optional<std::string> min;
    std::optional<std::string> max;
};

// Reads an expectation. Refuses, with the reason: an empty test kind or quantity, text that is
// not printable UTF-8, a malformed value or tolerance (the reason names which), a nominal
// without a tolerance or a tolerance without a nominal, a rule with none of nominal, min and
// max, units that cannot be compared with each other (1.0A with 30ms), and a min above the max.
ParseResult<Expectation> MakeExpectation(const ExpectationText& text);

// The texts the expectation was made from: MakeExpectation of them gives it again.
ExpectationText TextOf(const Expectation& expectation);

// The rule as given: "nominal 1.0A ± 5%,0.03A", "min 0.9A, max 1.1A", the parts joined by ", ".
std::string RuleText(const Expectation& expectation);

// The same from the texts of the rule's parts, those not given empty.
std::string RuleText(std::string_view nominal, std::string_view tolerance, std::string_view min,
                     std::string_view max);

} // namespace varne::assessment
