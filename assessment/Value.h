#pragma once

#include "assessment/ParseResult.h"

#include <string>
#include <string_view>

namespace varne::assessment {

// A number with an optional unit, as a rule gives a nominal, a minimum or a maximum: "1.0A",
// "40 ms", "0.95", "-3V", "1e-3A".
struct Value {
    std::string text; // as given, without the blanks around it
    double number = 0;
    std::string unit; // as written; empty when none is given: then the quantity's unit holds
};

// Reads a value: blanks allowed around it and between the number and its unit, a point as the
// decimal separator whatever the locale, and a known unit (see KnownUnit) or none. Refuses
// NaN, infinity, a decimal comma, a prefix without its unit, an unknown unit and anything after
// the unit, with the reason.
ParseResult<Value> ParseValue(std::string_view text);

} // namespace varne::assessment
