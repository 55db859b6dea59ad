#pragma once

#include "assessment/Check.h"

#include <string>

namespace varne::assessment {

// A check as one line of text, for the PDF under its test's result lines and for show:
//   "Pick up 1.002 A: nominal 1.000 A ± 0.050 A, +0.2 %: pass"
// the quantity and its measured value; the rule in the quantity's unit (the nominal ± the
// tolerance as computed, then how far the measured value lies from the nominal as a percentage
// of it, or in the unit for a nominal of 0; then "min ..." and "max ..." where given); the
// verdict, with the reason in brackets when there is one:
//   "Trip Time 0.312 s: max 0.300 s: fail (above the maximum 0.300 s)"
// A rule that could not be put in the quantity's unit is written as given:
//   "Time 12.00 C: nominal 40ms ± 5%: not assessed (units differ: the rule is in ms, Time is in C)"
// Numbers have a point as the decimal separator and the decimals CheckDecimals gives; a failed
// check's measured value has the more it needs to show it beyond its limit (MeasuredText):
//   "Pick up 1.0500001 A: max 1.050 A: fail (above the maximum 1.050 A)"
std::string CheckLine(const Check& check);

} // namespace varne::assessment
