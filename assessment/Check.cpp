/*
 * Checks one measured quantity against one expectation. AssessQuantity finds the quantity by name,
 * puts every number of the rule into the quantity's unit with RuleInQuantityUnit, turns nominal
 * and tolerance into low and high limits, then compares the measured value with each limit given.
 * LowestMeeting and HighestMeeting widen each limit by a relative 1e-9 and out to its nearest
 * float, so a value stored in single precision is not failed by rounding. The first conversion
 * problem becomes the check's reason.
 */
#include "assessment/Check.h"

#include "assessment/CheckNumbers.h"
#include "assessment/TextScan.h"
#include "assessment/Units.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace varne::assessment {

namespace {

// A limit of 1000 accepts values from 1000 - 1e-6 to 1000 + 1e-6.
constexpr double kRelativeSlack = 1e-9;

// The single-precision number nearest to `limit`, where it is as precise as the tester's values
// are (a normal number, not one of the few bits below FLT_MIN).
std::optional<double> nearestFloat(double limit) {
    const double magnitude = std::fabs(limit);
    // Outside the normal float range the cast would overflow or lose precision, so no float is
    // given: 1e39 and 1e-39 give none, 0 gives 0.
    if (magnitude > static_cast<double>(FLT_MAX) ||
        (magnitude < static_cast<double>(FLT_MIN) && magnitude != 0)) {
        return std::nullopt;
    }
    // For 0.1 this gives 0.100000001490116..., the float a tester storing 0.1 would report.
    return static_cast<double>(static_cast<float>(limit));
}

bool atLeast(double measured, double limit) {
    return measured >= LowestMeeting(limit);
}

bool atMost(double measured, double limit) {
    return measured <= HighestMeeting(limit);
}

const Quantity* findQuantity(std::span<const Quantity> quantities, std::string_view name) {
    const auto found =
        std::find_if(quantities.begin(), quantities.end(),
                     [name](const Quantity& q) { return EqualIgnoringCase(q.name, name); });
    return found == quantities.end() ? nullptr : &*found;
}

std::string unitsDiffer(std::string_view ruleUnit, const Quantity& q) {
    std::string reason = "units differ: the rule is in " + std::string(ruleUnit) + ", " + q.name;
    return q.unit.empty() ? reason + " has no unit" : reason + " is in " + q.unit;
}

// The rule's numbers in the quantity's unit, or why they cannot be had.
class RuleInQuantityUnit {
public:
    RuleInQuantityUnit(const Quantity& q, Check& check) : quantity_(q), check_(check) {}

    // `value` in the quantity's unit; its own unit, else `fallbackUnit`, else the quantity's.
    std::optional<double> convert(const Value& value, std::string_view fallbackUnit = {}) {
        // An absolute tolerance "5" with a nominal "40ms" has no unit of its own, so it is taken
        // as ms, not in the quantity's unit.
        const std::string_view unit = !value.unit.empty()     ? std::string_view(value.unit)
                                      : !fallbackUnit.empty() ? fallbackUnit
                                                              : std::string_view(quantity_.unit);
        const auto converted = ConvertUnit(value.number, unit, quantity_.unit);
        if (!converted) {
            fail(unitsDiffer(unit, quantity_));
        } else if (!std::isfinite(*converted)) {
            fail("the rule is out of range in the unit of " + quantity_.name);
            return std::nullopt;
        }
        return converted;
    }

    // The whole rule into the check; false when some part of it could not be converted.
    bool apply(const Expectation& e) {
        if (e.nominal && e.tolerance) {
            check_.nominal = convert(*e.nominal);
            if (!check_.nominal) {
                return false;
            }
            const double n = *check_.nominal;
            std::optional<double> t;
            if (e.tolerance->percent) {
                // The percentage is taken of the nominal's magnitude: nominal -2 A at 5% gives 0.1
                // A.
                t = std::fabs(n) * *e.tolerance->percent / 100.0;
            }
            if (e.tolerance->absolute) {
                const auto a = convert(*e.tolerance->absolute, e.nominal->unit);
                if (!a) {
                    return false;
                }
                // With both given the larger wins: nominal 1 A with 5% and 40 mA gives max(0.05,
                // 0.04) = 0.05 A.
                t = t ? std::max(*t, *a) : *a;
            }
            // Both limits are checked as well, since n plus or minus t can overflow when n and t
            // are finite.
            if (!t || !std::isfinite(*t) || !std::isfinite(n - *t) || !std::isfinite(n + *t)) {
                fail("the rule is out of range in the unit of " + quantity_.name);
                return false;
            }
            check_.tolerance = t;
            check_.low = n - *t;
            check_.high = n + *t;
        }
        // The assignment sits in the condition: a min or max that fails to convert stores nothing
        // and stops the rule.
        if (e.min && !(check_.min = convert(*e.min))) {
            return false;
        }
        if (e.max && !(check_.max = convert(*e.max))) {
            return false;
        }
        return true;
    }

private:
    void fail(std::string reason) {
        // Only the first problem becomes the reason; later ones are dropped.
        if (check_.reason.empty()) {
            check_.reason = std::move(reason);
        }
    }

    const Quantity& quantity_;
    Check& check_;
};

void clearNumbers(Check& check) {
    check.nominal.reset();
    check.tolerance.reset();
    check.low.reset();
    check.high.reset();
    check.min.reset();
    check.max.reset();
}

// What failed, such as "below the low limit 0.950 A; below the min 0.960 A".
std::string failures(const Check& check, double m) {
    // Limits in the reason use the same decimals as the check line, so both show the same numbers.
    const int decimals = CheckDecimals(check);
    std::vector<std::string> found;
    const auto add = [&](const char* words, double limit) {
        found.push_back(std::string(words) + FormatAmount(limit, decimals, check.unit));
    };
    // Each limit is tested on its own, so one value can fail several, joined with "; ".
    if (check.low && !atLeast(m, *check.low)) {
        add("below the low limit ", *check.low);
    }
    if (check.high && !atMost(m, *check.high)) {
        add("above the high limit ", *check.high);
    }
    if (check.min && !atLeast(m, *check.min)) {
        add("below the minimum ", *check.min);
    }
    if (check.max && !atMost(m, *check.max)) {
        add("above the maximum ", *check.max);
    }
    std::string text;
    for (const std::string& f : found) {
        text += (text.empty() ? "" : "; ") + f;
    }
    return text;
}

} // namespace

double LowestMeeting(double limit) {
    double lowest = limit - kRelativeSlack * std::fabs(limit);
    // The lower of the two wins: for 0.1 the float lies above it, so only the slack lowers it; a
    // float that lies below is taken instead.
    if (const auto f = nearestFloat(limit)) {
        lowest = std::min(lowest, *f);
    }
    return lowest;
}

double HighestMeeting(double limit) {
    double highest = limit + kRelativeSlack * std::fabs(limit);
    if (const auto f = nearestFloat(limit)) {
        highest = std::max(highest, *f);
    }
    return highest;
}

Check AssessQuantity(const Expectation& e, std::span<const Quantity> quantities) {
    Check check;
    check.quantity = e.quantity;
    // The rule's texts are kept even when it cannot be assessed, so the check line can show the
    // rule as given.
    check.nominalText = e.nominal ? e.nominal->text : "";
    check.toleranceText = e.tolerance ? e.tolerance->text : "";
    check.minText = e.min ? e.min->text : "";
    check.maxText = e.max ? e.max->text : "";

    const Quantity* q = findQuantity(quantities, e.quantity);
    if (q == nullptr) {
        check.reason = "no such quantity in this test";
        return check;
    }
    // The test's spelling of the name replaces the rule's, since the match ignores case.
    check.quantity = q->name;
    check.unit = q->unit;
    if (!RuleInQuantityUnit(*q, check).apply(e)) {
        // A partly converted rule is cleared so no half-converted number is shown; a finite
        // measured value is still kept.
        clearNumbers(check);
        if (std::isfinite(q->value)) {
            check.measured = q->value;
        }
        return check;
    }
    // Unit problems are tested first, so they are the reason even when the measured value is also
    // NaN or infinite.
    if (std::isnan(q->value)) {
        check.reason = "the measured value is not a number";
        return check;
    }
    if (std::isinf(q->value)) {
        check.reason = "the measured value is infinite";
        return check;
    }
    check.measured = q->value;
    check.reason = failures(check, q->value);
    // Only the early returns leave a check not assessed.
    check.verdict = check.reason.empty() ? Verdict::Pass : Verdict::Fail;
    return check;
}

} // namespace varne::assessment
