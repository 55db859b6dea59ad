/*
 * Maps unit spellings to a base unit and a power of ten from one table, and converts numbers
 * between spellings of the same base by factors of 1000. KnownUnit is where a spelling is
 * recognized; ConvertUnit and SameUnitBase go through it, and UnitSpellings lists the same table
 * back out.
 */
#include "assessment/Units.h"

#include <array>

namespace varne::assessment {

namespace {

// One row of the table: several spellings may share a base ("Ω" and "ohm"), and only rows with
// takesPrefix accept m or k.
struct BaseUnit {
    std::string_view spelling;
    std::string_view base;
    bool takesPrefix;
};

// "Ω" is U+03A9; "°" is U+00B0, as the records carry the degree of the synchronizing angle.
constexpr std::array<BaseUnit, 10> kBaseUnits{{
    {"A", "A", true},
    {"V", "V", true},
    {"s", "s", true},
    {"Hz", "Hz", true},
    {"ohm", "ohm", true},
    {"\u03A9", "ohm", true},
    {"deg", "deg", false},
    {"\u00B0", "deg", false},
    {"%", "%", false},
    {"C", "C", false},
}};

std::optional<UnitScale> unprefixed(std::string_view unit) {
    for (const BaseUnit& b : kBaseUnits) {
        if (b.spelling == unit) {
            return UnitScale{b.base, 0};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<UnitScale> KnownUnit(std::string_view unit) {
    // Exact spellings are tried first, so a prefix is looked for only when the whole text is not
    // itself a unit.
    if (const auto scale = unprefixed(unit)) {
        return scale;
    }
    // Sizes are in bytes: "mΩ" is three bytes, and its tail after the m matches the two-byte "Ω"
    // row.
    if (unit.size() < 2 || (unit.front() != 'm' && unit.front() != 'k')) {
        return std::nullopt;
    }
    const int power = unit.front() == 'm' ? -3 : 3;
    for (const BaseUnit& b : kBaseUnits) {
        if (b.takesPrefix && b.spelling == unit.substr(1)) {
            return UnitScale{b.base, power};
        }
    }
    return std::nullopt;
}

std::optional<double> ConvertUnit(double value, std::string_view from, std::string_view to) {
    if (from == to) {
        return value;
    }
    const auto source = KnownUnit(from);
    const auto target = KnownUnit(to);
    if (!source || !target || source->base != target->base) {
        return std::nullopt;
    }
    // Multiplying or dividing by an exact power of ten rounds once: 40 ms is exactly the
    // double nearest 0.04 s.
    int steps = source->powerOfTen - target->powerOfTen;
    // Powers are only -3, 0 or 3, so steps is a multiple of 3: "kA" to "mA" gives 6 and two
    // multiplications, 40 "ms" to "s" gives -3 and one division, to 0.04.
    for (; steps > 0; steps -= 3) {
        value *= 1000.0;
    }
    for (; steps < 0; steps += 3) {
        value /= 1000.0;
    }
    return value;
}

std::vector<std::string> UnitSpellings(std::string_view base) {
    std::vector<std::string> spellings;
    for (const BaseUnit& b : kBaseUnits) {
        if (b.base != base) {
            continue;
        }
        spellings.emplace_back(b.spelling);
        // For "ohm" the list runs ohm, mohm, kohm, Ω, mΩ, kΩ, in the table's order.
        if (b.takesPrefix) {
            spellings.push_back("m" + std::string(b.spelling));
            spellings.push_back("k" + std::string(b.spelling));
        }
    }
    return spellings;
}

bool SameUnitBase(std::string_view a, std::string_view b) {
    // Two equal texts count as comparable, unknown or empty ones too; an empty unit against "A"
    // does not.
    return ConvertUnit(1.0, a, b).has_value();
}

std::string KnownUnitsText() {
    return "A, V, s, Hz and ohm (or \u03A9), each also with m or k before it (mA, kV, ms), "
           "deg (or \u00B0), % and C (a count)";
}

} // namespace varne::assessment
