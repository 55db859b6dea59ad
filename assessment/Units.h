#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varne::assessment {

// A known unit as a power of ten of its base unit: "ms" is 10^-3 "s", "kV" is 10^3 "V".
struct UnitScale {
    std::string_view base; // "A", "V", "s", "Hz", "ohm", "deg", "%" or "C" (a count)
    int powerOfTen = 0;    // -3 for the prefix m, 3 for k, else 0
};

// The units the tester's records carry and their m and k forms: A, V, s, Hz and ohm (also
// written Ω) with or without m or k; the degree (deg or °), % and the count C without a prefix.
// None for any other text, the empty unit, and m or k alone: a unit that merely begins with m
// or k is never read as a prefix.
std::optional<UnitScale> KnownUnit(std::string_view unit);

// `value` given in unit `from` expressed in unit `to`: known units of one base by their powers
// of ten, any other unit (the empty one too) only into itself. None when the units differ.
std::optional<double> ConvertUnit(double value, std::string_view from, std::string_view to);

// Every spelling of the known units of `base` ("A": "A", "mA", "kA"), none for another base.
std::vector<std::string> UnitSpellings(std::string_view base);

// Whether values in the two units can be compared.
bool SameUnitBase(std::string_view a, std::string_view b);

// The known units as a usage message lists them.
std::string KnownUnitsText();

} // namespace varne::assessment
