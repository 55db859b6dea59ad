#pragma once

#include "assessment/ParseResult.h"
#include "assessment/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace varne::assessment {

// How far a measured value may lie from its nominal: a percentage of |nominal| ("5%"), an
// absolute amount ("0.04s", "30ms", "2"), or both ("5%,30ms"), when the larger of the two holds
// (the "whichever is greater" rule of IEC 60255-127 and IEC 60255-151).
struct Tolerance {
    std::string text;              // as given, without the blanks around it
    std::optional<double> percent; // 5 for "5%"; never negative
    // The amount in its unit, or in the nominal's where it gives none; never negative. On a
    // quantity measured in % (a harmonic content), "%" is always the percentage of the
    // nominal: an amount in percentage points is written without a unit.
    std::optional<Value> absolute;
};

// Reads a tolerance: a percentage, an absolute amount, or the percentage, a comma and the
// amount, with blanks allowed around each. Refuses a negative part, NaN, infinity, a unit after
// the percent sign, two parts of one kind, an amount before the percentage (which is also how
// a decimal comma such as "5,5%" reads) and every malformed number or unit, with the reason.
ParseResult<Tolerance> ParseTolerance(std::string_view text);

} // namespace varne::assessment
