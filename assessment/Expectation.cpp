/*
 * Turns a rule's texts into an Expectation and back. MakeExpectation trims and checks the two
 * names, parses nominal, min, max and tolerance, then refuses a rule that pairs nominal and
 * tolerance wrongly, gives no limit, mixes units that cannot be compared, or puts min above max;
 * the first problem found is the one returned. TextOf and RuleText rebuild the texts from the text
 * each parsed value keeps.
 */
#include "assessment/Expectation.h"

#include "assessment/TextScan.h"
#include "assessment/Units.h"

#include <vector>

namespace varne::assessment {

namespace {

using Result = ParseResult<Expectation>;

std::optional<std::string> nameProblem(std::string_view what, std::string_view name) {
    if (name.empty()) {
        return std::string(what) + " is empty";
    }
    if (const auto problem = TextProblem(name)) {
        return std::string(what) + ": " + *problem;
    }
    return std::nullopt;
}

// The units given anywhere in the rule, each with the text that gave it.
struct GivenUnit {
    std::string unit;
    std::string text;
};

std::vector<GivenUnit> givenUnits(const Expectation& e) {
    std::vector<GivenUnit> units;
    const auto add = [&units](const std::optional<Value>& v) {
        if (v && !v->unit.empty()) {
            units.push_back({v->unit, v->text});
        }
    };
    add(e.nominal);
    if (e.tolerance) {
        add(e.tolerance->absolute);
    }
    add(e.min);
    add(e.max);
    return units;
}

std::optional<std::string> unitProblem(const Expectation& e) {
    const std::vector<GivenUnit> units = givenUnits(e);
    // Every unit is compared with the first one given, and a mismatch is refused quoting both
    // texts.
    for (std::size_t i = 1; i < units.size(); ++i) {
        if (!SameUnitBase(units.front().unit, units[i].unit)) {
            return "the rule mixes units that cannot be compared: " + units.front().text + " and " +
                   units[i].text;
        }
    }
    return std::nullopt;
}

std::optional<std::string> rangeProblem(const Expectation& e) {
    if (!e.min || !e.max || e.min->unit.empty() != e.max->unit.empty()) {
        return std::nullopt; // a value without a unit takes the quantity's: known only then
    }
    // max is converted into min's unit: min 2 A with max 500 mA gives 0.5 below 2, so the rule is
    // refused.
    const auto max = ConvertUnit(e.max->number, e.max->unit, e.min->unit);
    // When conversion fails no range problem is reported here; unitProblem has already been
    // checked.
    if (max && e.min->number > *max) {
        return "min " + e.min->text + " is above max " + e.max->text;
    }
    return std::nullopt;
}

} // namespace

Result MakeExpectation(const ExpectationText& text) {
    Expectation e;
    // Names are stored trimmed, so a name of blanks alone counts as empty.
    e.testKind = std::string(TrimBlanks(text.testKind));
    e.quantity = std::string(TrimBlanks(text.quantity));
    if (const auto problem = nameProblem("the test kind", e.testKind)) {
        return Result::refused(*problem);
    }
    if (const auto problem = nameProblem("the quantity", e.quantity)) {
        return Result::refused(*problem);
    }

    const auto readValue = [](const char* what, const std::optional<std::string>& given,
                              std::optional<Value>& into) -> std::optional<std::string> {
        if (!given) {
            return std::nullopt;
        }
        const auto value = ParseValue(*given);
        if (!value) {
            return std::string(what) + " " + Quoted(*given) + ": " + value.error();
        }
        into = *value;
        return std::nullopt;
    };
    // All three are parsed first, in the order nominal, min, max, and the first that failed is
    // returned.
    for (const auto& problem :
         {readValue("nominal", text.nominal, e.nominal), readValue("min", text.min, e.min),
          readValue("max", text.max, e.max)}) {
        if (problem) {
            return Result::refused(*problem);
        }
    }
    if (text.tolerance) {
        const auto tolerance = ParseTolerance(*text.tolerance);
        if (!tolerance) {
            return Result::refused("tolerance " + Quoted(*text.tolerance) + ": " +
                                   tolerance.error());
        }
        e.tolerance = *tolerance;
    }

    // Nominal and tolerance must come as a pair, since together they give the low and high limits.
    if (e.nominal && !e.tolerance) {
        return Result::refused("a nominal needs a tolerance");
    }
    if (e.tolerance && !e.nominal) {
        return Result::refused("a tolerance needs a nominal");
    }
    // A rule with no limit of any kind is refused.
    if (!e.nominal && !e.min && !e.max) {
        return Result::refused("the rule needs a nominal with its tolerance, a min or a max");
    }
    if (const auto problem = unitProblem(e)) {
        return Result::refused(*problem);
    }
    if (const auto problem = rangeProblem(e)) {
        return Result::refused(*problem);
    }
    return e;
}

ExpectationText TextOf(const Expectation& e) {
    const auto textOf = [](const std::optional<Value>& v) {
        return v ? std::optional<std::string>(v->text) : std::nullopt;
    };
    // The kept texts go back, not reformatted numbers, so a rule reads back as it was written.
    return ExpectationText{
        e.testKind,
        e.quantity,
        textOf(e.nominal),
        e.tolerance ? std::optional<std::string>(e.tolerance->text) : std::nullopt,
        textOf(e.min),
        textOf(e.max)};
}

std::string RuleText(const Expectation& e) {
    return RuleText(e.nominal ? e.nominal->text : "", e.tolerance ? e.tolerance->text : "",
                    e.min ? e.min->text : "", e.max ? e.max->text : "");
}

std::string RuleText(std::string_view nominal, std::string_view tolerance, std::string_view min,
                     std::string_view max) {
    std::string text;
    const auto part = [&text](std::string_view words) {
        // Parts are joined with ", " and empty ones skipped, as in "nominal 40ms ± 5%, max 50ms".
        if (!text.empty()) {
            text += ", ";
        }
        text += words;
    };
    if (!nominal.empty()) {
        // With a nominal, the tolerance is written after ± as given, even when it is empty.
        part("nominal " + std::string(nominal) + " \u00B1 " + std::string(tolerance));
    }
    if (!min.empty()) {
        part("min " + std::string(min));
    }
    if (!max.empty()) {
        part("max " + std::string(max));
    }
    return text;
}

} // namespace varne::assessment
