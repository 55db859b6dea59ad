/*
 * Parses a value selection of the form QUANTITY=LOW..HIGH into a ValueRange, and converts its ends
 * into a test's unit for comparison. Parsing splits at the last "=", then at "..", reads each end
 * with ParseValue, fixes one range unit from the ends, and checks that the ends are comparable and
 * in order. LowestInUnit and HighestInUnit later take an end, in its own unit or the range's, into
 * the requested unit and pass it to LowestMeeting or HighestMeeting.
 */
#include "assessment/ValueRange.h"

#include "assessment/Check.h"
#include "assessment/TextScan.h"
#include "assessment/Units.h"

#include <cmath>

namespace varne::assessment {

namespace {

constexpr std::string_view kShape = " (QUANTITY=LOW..HIGH, e.g. \"Pick up=4A..6A\", either end may "
                                    "be left out)";

ParseResult<ValueRange> refused(std::string reason) {
    return ParseResult<ValueRange>::refused(std::move(reason));
}

// An end of the range; none for an end left out.
ParseResult<std::optional<Value>> parseEnd(std::string_view text, const char* which) {
    // A blank end is an open end, not an error; a selection with both ends blank is refused by the
    // caller.
    if (TrimBlanks(text).empty()) {
        return std::optional<Value>();
    }
    auto value = ParseValue(text);
    if (!value) {
        return ParseResult<std::optional<Value>>::refused(std::string("the ") + which + " end " +
                                                          Quoted(text) + ": " + value.error());
    }
    return std::optional<Value>(*value);
}

std::optional<double> inUnit(const Value& end, std::string_view rangeUnit, std::string_view unit) {
    // An end without a unit borrows the range's: with range unit "A", the end "4" is taken as 4 A.
    const std::string_view from = end.unit.empty() ? rangeUnit : std::string_view(end.unit);
    const auto converted = ConvertUnit(end.number, from, unit);
    // A conversion can overflow, 1e306 kA into mA for one, so a result that is not finite counts
    // as not convertible.
    if (!converted || !std::isfinite(*converted)) {
        return std::nullopt;
    }
    return converted;
}

} // namespace

ParseResult<ValueRange> ParseValueRange(std::string_view given) {
    const std::string_view text = TrimBlanks(given);
    if (const auto problem = TextProblem(text)) {
        return refused("the value selection " + Quoted(text) + ": " + *problem);
    }
    // The last "=": a quantity's name may hold one, a value never does.
    const auto equals = text.rfind('=');
    if (equals == std::string_view::npos) {
        return refused("the value selection " + Quoted(text) + " has no \"=\"" +
                       std::string(kShape));
    }
    ValueRange range;
    range.text = std::string(text);
    range.quantity = std::string(TrimBlanks(text.substr(0, equals)));
    if (range.quantity.empty()) {
        return refused("the value selection " + Quoted(text) + " names no quantity" +
                       std::string(kShape));
    }
    const std::string_view bounds = text.substr(equals + 1);
    const auto dots = bounds.find("..");
    if (dots == std::string_view::npos) {
        return refused("the value selection " + Quoted(text) + " has no \"..\" between its ends" +
                       std::string(kShape));
    }
    // Checked after ".." is found, so "4A...6A" is refused outright.
    if (bounds.find("...") != std::string_view::npos) {
        return refused("the value selection " + Quoted(text) + " has three dots between its ends" +
                       std::string(kShape));
    }
    const auto low = parseEnd(bounds.substr(0, dots), "lower");
    if (!low) {
        return refused(low.error());
    }
    const auto high = parseEnd(bounds.substr(dots + 2), "upper");
    if (!high) {
        return refused(high.error());
    }
    if (!*low && !*high) {
        return refused("the value selection " + Quoted(text) + " gives neither end" +
                       std::string(kShape));
    }
    range.low = *low;
    range.high = *high;
    const std::string lowUnit = range.low ? range.low->unit : std::string();
    const std::string highUnit = range.high ? range.high->unit : std::string();
    // The lower end's unit wins: "Time=40ms..0.1s" has unit ms, and "Pick up=4..6A" has A, its
    // lower end then read in A.
    range.unit = lowUnit.empty() ? highUnit : lowUnit;
    // Only two written units are compared here; an end without a unit takes the other's.
    if (!lowUnit.empty() && !highUnit.empty() && !SameUnitBase(lowUnit, highUnit)) {
        return refused("the ends of " + Quoted(text) + " are in units that cannot be compared (" +
                       lowUnit + " and " + highUnit + ")");
    }
    if (range.low && range.high) {
        // Both ends are brought into the range unit before comparing, so 40 ms and 0.1 s become 40
        // and 100; equal ends are accepted, as the range is inclusive.
        const auto lowNumber = inUnit(*range.low, range.unit, range.unit);
        const auto highNumber = inUnit(*range.high, range.unit, range.unit);
        if (!lowNumber || !highNumber) {
            return refused("the ends of " + Quoted(text) + " are out of range");
        }
        if (*lowNumber > *highNumber) {
            return refused("the lower end of " + Quoted(text) + " is above the upper end");
        }
    }
    return range;
}

std::optional<double> LowestInUnit(const Value& low, std::string_view rangeUnit,
                                   std::string_view unit) {
    const auto number = inUnit(low, rangeUnit, unit);
    // The number reaches LowestMeeting only when the end converts; "4A" asked for in V gives none.
    return number ? std::optional<double>(LowestMeeting(*number)) : std::nullopt;
}

std::optional<double> HighestInUnit(const Value& high, std::string_view rangeUnit,
                                    std::string_view unit) {
    const auto number = inUnit(high, rangeUnit, unit);
    return number ? std::optional<double>(HighestMeeting(*number)) : std::nullopt;
}

} // namespace varne::assessment
