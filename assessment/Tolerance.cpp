/*
 * Splits a tolerance at its one comma and reads each part as either a percentage or an absolute
 * amount, then checks that the parts form one of the allowed shapes: a single part of either kind,
 * or a percentage followed by an amount. Amounts are read by ParseValue, so their number and unit
 * rules match those of nominals.
 */
#include "assessment/Tolerance.h"

#include "assessment/TextScan.h"

namespace varne::assessment {

namespace {

// One part of a tolerance: a percentage or an amount.
struct TolerancePart {
    std::optional<double> percent;
    std::optional<Value> absolute;
};

ParseResult<TolerancePart> parsePart(std::string_view given) {
    const std::string_view text = TrimBlanks(given);
    const auto scanned = ScanNumber(text);
    if (!scanned) {
        return ParseResult<TolerancePart>::refused(scanned.error());
    }
    // signed_negative is set for "-0" too, so a minus sign is refused even on zero.
    if (scanned->signed_negative) {
        return ParseResult<TolerancePart>::refused("a tolerance is never negative");
    }
    const std::string_view rest = TrimBlanks(scanned->rest);
    // The percent sign is caught before ParseValue, which would take "%" as a unit, so "5%" is
    // always a percentage and never an amount in %.
    if (!rest.empty() && rest.front() == '%') {
        if (!TrimBlanks(rest.substr(1)).empty()) {
            return ParseResult<TolerancePart>::refused(
                "a percentage takes no unit: write the percentage and the amount apart "
                "(5%,30ms)");
        }
        return TolerancePart{scanned->number, std::nullopt};
    }
    // The whole trimmed part is read again as a value, so "30ms" becomes 30 in ms with its text
    // kept.
    const auto amount = ParseValue(text);
    if (!amount) {
        return ParseResult<TolerancePart>::refused(amount.error());
    }
    return TolerancePart{std::nullopt, *amount};
}

constexpr const char* kTwoParts =
    "a tolerance of two parts is a percentage, a comma and an absolute amount (5%,30ms); a "
    "number takes a point as its decimal separator";

} // namespace

ParseResult<Tolerance> ParseTolerance(std::string_view given) {
    const std::string_view text = TrimBlanks(given);
    if (const auto problem = TextProblem(text)) {
        return ParseResult<Tolerance>::refused(*problem);
    }
    if (text.empty()) {
        return ParseResult<Tolerance>::refused("no tolerance is given");
    }
    const std::size_t comma = text.find(',');
    if (comma != std::string_view::npos && text.find(',', comma + 1) != std::string_view::npos) {
        return ParseResult<Tolerance>::refused(kTwoParts);
    }
    Tolerance tolerance{std::string(text), std::nullopt, std::nullopt};
    // substr with npos keeps the whole text when there is no comma.
    const auto first = parsePart(text.substr(0, comma));
    if (!first) {
        return ParseResult<Tolerance>::refused(first.error());
    }
    if (comma == std::string_view::npos) {
        tolerance.percent = first->percent;
        tolerance.absolute = first->absolute;
        return tolerance;
    }
    const auto second = parsePart(text.substr(comma + 1));
    if (!second) {
        return ParseResult<Tolerance>::refused(second.error());
    }
    // The order is fixed: "30ms,5%" and "5%,3%" fail here, as does "5,5%", whose first part 5
    // reads as an amount.
    if (!first->percent || !second->absolute) {
        return ParseResult<Tolerance>::refused(kTwoParts);
    }
    tolerance.percent = first->percent;
    tolerance.absolute = second->absolute;
    return tolerance;
}

} // namespace varne::assessment
