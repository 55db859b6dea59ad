#pragma once

#include "assessment/Check.h"

#include <string>
#include <string_view>

namespace varne::assessment {

// How many decimals a check's numbers are written with: three, as the report writes most
// values, or more where a non-zero number of the check (measured, nominal, tolerance, min, max)
// is so small that three would not show two significant digits of it; at most nine.
int CheckDecimals(const Check& check);

// The number with that many decimals and a point as the decimal separator, whatever the
// locale; never "-0.000". A number of 1e15 or more is written in the shortest form that reads
// back to it, with an exponent where that is shorter ("1e+304"): never more than a few dozen
// characters.
std::string FormatNumber(double value, int decimals);

// The measured value of a check with `decimals` (CheckDecimals), as FormatNumber writes it. For
// a failed check, with as many more decimals as it takes to show the value beyond each limit it
// failed, and beyond that limit as written with `decimals` where the value lies beyond that too
// (else at least not equal to it): 1.0500001 against a maximum of 1.050, not 1.050 against 1.050. A
// check that passed, or was not assessed, is written as FormatNumber writes it. The check must have
// a measured value.
std::string MeasuredText(const Check& check, int decimals);

// A written number and its unit as the check line writes them: "1.002 A", "0.951" (no unit),
// "9.800°" (the degree sign follows the number).
std::string WithUnit(std::string number, std::string_view unit);

// The number and its unit as the check line writes them: "1.002 A", "0.951" (no unit),
// "9.800°" (the degree sign follows the number).
std::string FormatAmount(double value, int decimals, std::string_view unit);

} // namespace varne::assessment
