/*
 * Reads a number and an optional unit from one text, using ScanNumber for the number and
 * UnitProblem for the unit, and keeps the trimmed text beside what it parsed.
 */
#include "assessment/Value.h"

#include "assessment/TextScan.h"

namespace varne::assessment {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

ParseResult<Value> ParseValue(std::string_view given) {
    const std::string_view text = TrimBlanks(given);
    if (const auto problem = TextProblem(text)) {
        return ParseResult<Value>::refused(*problem);
    }
    const auto scanned = ScanNumber(text);
    if (!scanned) {
        return ParseResult<Value>::refused(scanned.error());
    }
    // The rest is a suffix of text, so the comma sits at text.size() - rest.size(): "1,5A" is
    // refused with the hint "1.5A".
    if (scanned->rest.size() > 1 && scanned->rest.front() == ',' && isDigit(scanned->rest[1])) {
        std::string pointed(text);
        pointed[text.size() - scanned->rest.size()] = '.';
        return ParseResult<Value>::refused("a number takes a point as its decimal separator (" +
                                           pointed + ")");
    }
    const std::string_view unit = TrimBlanks(scanned->rest);
    // The unit is already trimmed, so a blank or comma inside it means more text follows: "40 ms
    // x" and "1A," are refused.
    if (unit.find_first_of(" \t,") != std::string_view::npos) {
        return ParseResult<Value>::refused("unexpected text after the number: " + Quoted(unit));
    }
    if (!unit.empty()) {
        if (const auto problem = UnitProblem(unit)) {
            return ParseResult<Value>::refused(*problem);
        }
    }
    return Value{std::string(text), scanned->number, std::string(unit)};
}

} // namespace varne::assessment
