#pragma once

#include "assessment/ParseResult.h"
#include "assessment/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace varne::assessment {

// A selection of tests by a measured value: the quantity (matched whole with case ignored, as
// an expectation matches it) and an inclusive range, either end of which may be open.
struct ValueRange {
    std::string quantity;
    std::optional<Value> low;  // none: no lower end
    std::optional<Value> high; // none: no upper end
    // The unit both ends are in (an end without a unit takes the other's); empty when neither
    // has one: the numbers are then compared as the test gives them, in its own unit.
    std::string unit;
    std::string text; // as given, without the blanks around it
};

// Reads "QUANTITY=LOW..HIGH": "Pick up=4A..6A", "Pick up=..6A", "Pick up=4A..", "Time=40ms..0.1s".
// The ends are values as an expectation takes them (ParseValue). Refuses, with the reason: no
// "=", an empty quantity, no "..", neither end given, a malformed end, ends whose units cannot
// be compared, and a lower end above the upper.
ParseResult<ValueRange> ParseValueRange(std::string_view text);

// The lower end in `unit` less the slack a single-precision measurement needs to meet it (so
// that "..1.1A" takes a measured 1.1 A); none when the end cannot be had in that unit.
std::optional<double> LowestInUnit(const Value& low, std::string_view rangeUnit,
                                   std::string_view unit);
// The upper end likewise, plus the slack.
std::optional<double> HighestInUnit(const Value& high, std::string_view rangeUnit,
                                    std::string_view unit);

} // namespace varne::assessment
