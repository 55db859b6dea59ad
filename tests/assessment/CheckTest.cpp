/*
 * Tests how a rule (an Expectation) and a test's measured quantities become a Check with a
 * verdict, how CheckLine writes a check as one line, and how verdicts combine and round-trip
 * through text. Rules are built through MakeExpectation and assessed one quantity at a time
 * through AssessQuantity. The limit tests probe values as single-precision numbers widened to
 * double, because those are the values a tester stores. The last test decodes the demo tester's
 * report image and assesses whole records, including the knee point quantities added for an
 * excitation curve.
 */
#include "assessment/Assessment.h"
#include "assessment/CheckLine.h"
#include "report/image/ReportImage.h"
#include "report/model/KneePoint.h"
#include "report/model/TestRecordDecoder.h"
#include "sim/DemoImage.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace varne::assessment {
namespace {

using std::nullopt;
using Text = std::optional<std::string>;

// Builds a rule for the test kind "Any". A refused rule is reported as a non-fatal failure with
// its reason and yields a default Expectation, so the rest of the test still runs.
Expectation rule(const std::string& quantity, Text nominal, Text tolerance, Text min = nullopt,
                 Text max = nullopt) {
    const auto e = MakeExpectation({"Any", quantity, nominal, tolerance, min, max});
    EXPECT_TRUE(e) << e.error();
    return e ? *e : Expectation{};
}

// AssessQuantity looks up the rule's quantity among all of a test's quantities, so the single
// measured quantity is passed as a one-element list.
Check checkOf(const Expectation& e, const Quantity& measured) {
    const std::vector<Quantity> quantities{measured};
    return AssessQuantity(e, quantities);
}

// Rounds to the nearest float and widens it back, giving the value a single-precision tester would
// store. For example, 0.95 becomes 0.949999988..., just below the double 0.95.
double asStored(double value) {
    return static_cast<double>(static_cast<float>(value));
}

// The single-precision number next to the stored edge, one step beyond it.
double oneFloatStep(double edge, double toward) {
    // The edge is rounded to float before stepping, so the step starts from the stored value and
    // not from the double. Casting an infinite toward to float keeps it infinite.
    return static_cast<double>(
        std::nextafter(static_cast<float>(edge), static_cast<float>(toward)));
}

// Each limit as the tester's single precision stores it, one step inside it and one step
// outside it. The whichever-is-greater rule is seen at the limits of both 5%,30ms rules.
TEST(AssessQuantity, LimitsHoldForSinglePrecisionValuesOnThemAndNotOneStepBeyond) {
    // Each row pairs a rule with the limits it must yield once converted to the quantity's unit.
    // For example, 48ms ±10% on a time in s gives 0.0432 to 0.0528.
    struct Case {
        const char* what;
        Expectation rule;
        const char* unit; // the quantity's
        double low;       // the lower limit in the quantity's unit, or NaN for none
        double high;      // the upper limit, or NaN
    };
    // NaN marks a side with no limit and is tested with isnan, because NaN never compares equal to
    // anything.
    const double none = std::nan("");
    // Worked rows: for 5%,30ms on 0.3 s, 5% is 15 ms, so the 30 ms wins and the limits are 0.27 to
    // 0.33. On 2 s, 5% is 100 ms and wins. A unitless 0.05 on a 1A nominal means 50 mA, giving 950
    // to 1050 mA. In the last row, 10% gives 0.9 to 1.1 A, but min 0.95 and max 1.02 are tighter
    // and become the limits.
    const Case cases[] = {
        {"5 % of 1 A", rule("Q", "1.0A", "5%"), "A", 0.95, 1.05},
        {"30 ms is more than 5 % of 0.3 s", rule("Q", "0.3s", "5%,30ms"), "s", 0.27, 0.33},
        {"5 % of 2 s is more than 30 ms", rule("Q", "2s", "5%,30ms"), "s", 1.9, 2.1},
        {"a rule in ms on a time in s", rule("Q", "48ms", "10%"), "s", 0.0432, 0.0528},
        {"a rule in A on a current in mA", rule("Q", "0.02A", "1mA"), "mA", 19, 21},
        {"a rule in mA on a current in A", rule("Q", "1000mA", "0.05A"), "A", 0.95, 1.05},
        {"kV on V", rule("Q", "0.08kV", "0.5%"), "V", 79.6, 80.4},
        {"a negative nominal", rule("Q", "-44.2deg", "1\u00B0"), "deg", -45.2, -43.2},
        {"an amount without a unit takes the nominal's", rule("Q", "1A", "0.05"), "mA", 950, 1050},
        {"no tolerance at all", rule("Q", "5", "0%"), "C", 5, 5},
        {"min", rule("Q", nullopt, nullopt, "0.95A"), "A", 0.95, none},
        {"max in ms", rule("Q", nullopt, nullopt, nullopt, "300ms"), "s", none, 0.3},
        {"min and max", rule("Q", nullopt, nullopt, "0.9", "1.1"), "", 0.9, 1.1},
        {"all of them", rule("Q", "1.0A", "10%", "0.95A", "1.02A"), "A", 0.95, 1.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With one limit the probe is one unit inside it; otherwise it is the midpoint. For
        // example, max 0.3 s gives -0.7 s, which passes because there is no minimum.
        const double middle = std::isnan(c.low)    ? c.high - 1
                              : std::isnan(c.high) ? c.low + 1
                                                   : (c.low + c.high) / 2;
        const auto verdictAt = [&](double measured) {
            return checkOf(c.rule, Quantity{"Q", measured, c.unit}).verdict;
        };
        EXPECT_EQ(verdictAt(middle), Verdict::Pass);
        const float inf = std::numeric_limits<float>::infinity();
        // Each edge is paired with the direction that points outside the allowed range: the low
        // edge toward minus infinity and the high edge toward plus infinity.
        const struct {
            double edge;
            float outward;
        } limits[] = {{c.low, -inf}, {c.high, inf}};
        for (const auto& limit : limits) {
            if (std::isnan(limit.edge)) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "limit " << limit.edge);
            // Rounding to float can land on either side of the double edge (0.95 lands below it),
            // so both the stored edge and the exact edge must pass.
            EXPECT_EQ(verdictAt(asStored(limit.edge)), Verdict::Pass);
            EXPECT_EQ(verdictAt(limit.edge), Verdict::Pass);
            // When low equals high, as with 0% around 5, a step inward from one edge is a step
            // outward from the other. The inward probe is therefore skipped.
            if (c.low != c.high) {
                EXPECT_EQ(verdictAt(oneFloatStep(limit.edge, -limit.outward)), Verdict::Pass);
            }
            // A single float step beyond the stored edge must already fail, so whatever slack the
            // assessment allows at an edge is smaller than one step.
            EXPECT_EQ(verdictAt(oneFloatStep(limit.edge, limit.outward)), Verdict::Fail);
        }
    }
}

// Values the tester does not store (such as a drop-off worked out in double precision) within
// the relative slack of 1e-9 pass; beyond both it and the nearest single-precision number fail.
TEST(AssessQuantity, DoubleValuesPassWithinTheRelativeSlackOnly) {
    // 1.0A ±5% gives limits of 0.95 A and 1.05 A.
    const Expectation e = rule("Drop off", "1.0A", "5%");
    const double stored = asStored(0.95); // 0.949999988...
    // 5e-10 relative beyond an edge is within the 1e-9 slack and passes; 2e-9 is not and fails.
    // The stored 0.95 lies about 1.2e-8 below the edge, beyond that slack, and passes only as the
    // single-precision edge. 1e-10 below it is neither, so it fails.
    const struct {
        double measured;
        Verdict verdict;
    } cases[] = {
        {0.95 * (1 - 5e-10), Verdict::Pass}, {stored, Verdict::Pass},
        {stored - 1e-10, Verdict::Fail},     {1.05 * (1 + 5e-10), Verdict::Pass},
        {1.05 * (1 + 2e-9), Verdict::Fail},
    };
    for (const auto& c : cases) {
        // Hexadecimal prints the exact bits, so a failure shows differences of one step that
        // decimal printing would round away.
        SCOPED_TRACE(testing::Message() << std::hexfloat << c.measured);
        EXPECT_EQ(checkOf(e, Quantity{"Drop off", c.measured, "A"}).verdict, c.verdict);
    }
}

// The rule's name "pick UP" matches the quantity "Pick up", and the check takes the measured
// quantity's spelling. In mA, 5% of 20 is 1 and loses to 1.5, giving limits of 18.5 to 21.5. Max
// 0.0215A becomes 21.5. The rule's original texts are kept as typed.
TEST(AssessQuantity, TheCheckKeepsTheRuleInTheQuantitysUnit) {
    const Check c = checkOf(rule("pick UP", "0.02A", "5%,1.5mA", "19mA", "0.0215A"),
                            Quantity{"Pick up", 20.15F, "mA"});
    EXPECT_EQ(c.quantity, "Pick up");
    EXPECT_EQ(c.unit, "mA");
    // The measured value is kept exactly as the widened float, without conversion or rounding.
    EXPECT_EQ(c.measured, static_cast<double>(20.15F));
    ASSERT_TRUE(c.nominal && c.tolerance && c.low && c.high && c.min && c.max);
    EXPECT_DOUBLE_EQ(*c.nominal, 20.0);
    EXPECT_DOUBLE_EQ(*c.tolerance, 1.5);
    EXPECT_DOUBLE_EQ(*c.low, 18.5);
    EXPECT_DOUBLE_EQ(*c.high, 21.5);
    EXPECT_DOUBLE_EQ(*c.min, 19.0);
    EXPECT_DOUBLE_EQ(*c.max, 21.5);
    EXPECT_EQ(c.nominalText, "0.02A");
    EXPECT_EQ(c.toleranceText, "5%,1.5mA");
    EXPECT_EQ(c.minText, "19mA");
    EXPECT_EQ(c.maxText, "0.0215A");
    EXPECT_EQ(c.verdict, Verdict::Pass);
    EXPECT_EQ(c.reason, "");
}

// A missing quantity drops both sides; names are not matched by prefix ("Pick" against "Pick up").
// A NaN or infinite value drops the measured value but keeps the rule. A unit clash, whether from
// the nominal, the tolerance, the max or a unitless value, keeps the measured value but drops the
// rule. 1e306 kA is 1e312 mA, beyond the double range. 1e308 plus 1e308 would overflow as a high
// limit.
TEST(AssessQuantity, NotAssessedWithTheReason) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Expectation rule;
        Quantity measured;
        const char* reason;
        bool keepsMeasured;
        bool keepsRule;
    };
    const Case cases[] = {
        {rule("Drop off", "1A", "5%"),
         {"Pick up", 1, "A"},
         "no such quantity in this test",
         false,
         false},
        {rule("Pick", "1A", "5%"),
         {"Pick up", 1, "A"},
         "no such quantity in this test",
         false,
         false},
        {rule("Pick up", "1A", "5%"),
         {"Pick up", nan, "A"},
         "the measured value is not a number",
         false,
         true},
        {rule("Pick up", nullopt, nullopt, "1A"),
         {"Pick up", inf, "A"},
         "the measured value is infinite",
         false,
         true},
        {rule("Pick up", nullopt, nullopt, nullopt, "1A"),
         {"Pick up", -inf, "A"},
         "the measured value is infinite",
         false,
         true},
        {rule("Time", "40ms", "5%"),
         {"Time", 12, "C"},
         "units differ: the rule is in ms, Time is in C",
         true,
         false},
        {rule("Ratio", "0.95A", "1%"),
         {"Ratio", 0.951, ""},
         "units differ: the rule is in A, Ratio has no unit",
         true,
         false},
        {rule("Pick up", "1", "5%,2mA"),
         {"Pick up", 1, "V"},
         "units differ: the rule is in mA, Pick up is in V",
         true,
         false},
        {rule("Pick up", "1", "5%", nullopt, "3V"),
         {"Pick up", 1, "A"},
         "units differ: the rule is in V, Pick up is in A",
         true,
         false},
        {rule("Pick up", "1e306kA", "5%"),
         {"Pick up", 1, "mA"},
         "the rule is out of range in the unit of Pick up",
         true,
         false},
        {rule("Pick up", "1e308", "1e308"),
         {"Pick up", 1, "mA"},
         "the rule is out of range in the unit of Pick up",
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const Check check = checkOf(c.rule, c.measured);
        EXPECT_EQ(check.verdict, Verdict::NotAssessed);
        EXPECT_EQ(check.reason, c.reason);
        EXPECT_EQ(check.measured.has_value(), c.keepsMeasured);
        // Whether the rule was kept is judged by whether any converted rule number survives in the
        // check.
        EXPECT_EQ(check.nominal.has_value() || check.min.has_value() || check.max.has_value(),
                  c.keepsRule);
        // The nominal's text stays in the check even when nothing could be assessed.
        EXPECT_EQ(check.nominalText, c.rule.nominal ? c.rule.nominal->text : "");
    }
}

TEST(CheckLine, SaysTheMeasuredValueTheRuleAndTheVerdict) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Expectation rule;
        Quantity measured;
        const char* line;
    };
    // The deviation is relative to the nominal: (0.0185 - 0.018) / 0.018 is +2.8%. For a zero
    // nominal it is written in the unit instead (-9.800°). Small values such as 0.0185 s get more
    // decimals. When the rule cannot be converted, its texts are printed as typed ("40ms ± 5%").
    // When both a limit and a min fail, the reasons are joined with "; ".
    const Case cases[] = {
        {rule("Pick up", "1.0A", "5%"),
         {"Pick up", 1.002F, "A"},
         "Pick up 1.002 A: nominal 1.000 A \u00B1 0.050 A, +0.2 %: pass"},
        {rule("Pick up", "1.0A", "5%"),
         {"Pick up", 1.062F, "A"},
         "Pick up 1.062 A: nominal 1.000 A \u00B1 0.050 A, +6.2 %: fail "
         "(above the high limit 1.050 A)"},
        {rule("Drop off", "1.0A", "5%"),
         {"Drop off", 0.95F, "A"},
         "Drop off 0.950 A: nominal 1.000 A \u00B1 0.050 A, -5.0 %: pass"},
        {rule("Trip Time", nullopt, nullopt, nullopt, "300ms"),
         {"Trip Time", 0.312F, "s"},
         "Trip Time 0.312 s: max 0.300 s: fail (above the maximum 0.300 s)"},
        {rule("Trip Time", "18ms", "1ms"),
         {"Trip Time", 0.0185F, "s"},
         "Trip Time 0.0185 s: nominal 0.0180 s \u00B1 0.0010 s, +2.8 %: pass"},
        {rule("Ratio", "0.95", "0.01"),
         {"Ratio", 0.951F, ""},
         "Ratio 0.951: nominal 0.950 \u00B1 0.010, +0.1 %: pass"},
        {rule("Ratio", "0.95", "0.01"),
         {"Ratio", 0.95F, ""},
         "Ratio 0.950: nominal 0.950 \u00B1 0.010, 0.0 %: pass"},
        {rule("Delta Angl", "10deg", "0.5\u00B0"),
         {"Delta Angl", 9.8F, "\u00B0"},
         "Delta Angl 9.800\u00B0: nominal 10.000\u00B0 \u00B1 0.500\u00B0, -2.0 %: pass"},
        {rule("Delta Angl", "0deg", "10"),
         {"Delta Angl", -9.8F, "\u00B0"},
         "Delta Angl -9.800\u00B0: nominal 0.000\u00B0 \u00B1 10.000\u00B0, -9.800\u00B0: pass"},
        {rule("Pick up", "20mA", "1mA", "19.5mA"),
         {"Pick up", 18.9F, "mA"},
         "Pick up 18.900 mA: nominal 20.000 mA \u00B1 1.000 mA, -5.5 %, min 19.500 mA: fail "
         "(below the low limit 19.000 mA; below the minimum 19.500 mA)"},
        {rule("Pick up", nullopt, nullopt, "21mA", "0.03A"),
         {"Pick up", 20.15F, "mA"},
         "Pick up 20.150 mA: min 21.000 mA, max 30.000 mA: fail (below the minimum 21.000 mA)"},
        {rule("Time", "40ms", "5%"),
         {"Time", 12, "C"},
         "Time 12.000 C: nominal 40ms \u00B1 5%: not assessed "
         "(units differ: the rule is in ms, Time is in C)"},
        {rule("Pick up", "1.0A", "5%", "0.9A"),
         {"Drop off", 1, "A"},
         "Pick up: nominal 1.0A \u00B1 5%, min 0.9A: not assessed (no such quantity in this test)"},
        {rule("Pick up", "1.0A", "5%"),
         {"Pick up", nan, "A"},
         "Pick up: nominal 1.000 A \u00B1 0.050 A: not assessed "
         "(the measured value is not a number)"},
        // Numbers far out of a test's range print bounded: the shortest that reads back.
        {rule("Pick up", "25A", "1e306%"),
         {"Pick up", 48, "A"},
         "Pick up 48.000 A: nominal 25.000 A \u00B1 2.5e+305 A, +92.0 %: pass"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckLine(checkOf(c.rule, c.measured)), c.line);
    }
}

// A value that fails by a hair is written with the digits that show it beyond the limit, as
// written; a value that passes, or fails by more than the usual decimals show, is written as usual.
TEST(CheckLine, WritesAFailedValueWithTheDigitsThatShowItBeyondItsLimit) {
    // A float one step above 1.05 is written 1.0500001, not 1.050, which would look equal to the
    // limit. 118.3 misses 120 by far and keeps three decimals. A max of 1.0496 is shown rounded to
    // 1.050, so 1.0498 gets a fourth decimal to avoid reading as that shown limit.
    struct Case {
        Expectation rule;
        Quantity measured;
        const char* line;
    };
    const Case cases[] = {
        {rule("Pick up", nullopt, nullopt, nullopt, "1.05A"),
         {"Pick up", oneFloatStep(1.05, 2), "A"},
         "Pick up 1.0500001 A: max 1.050 A: fail (above the maximum 1.050 A)"},
        {rule("Pick up", nullopt, nullopt, nullopt, "1.05A"),
         {"Pick up", asStored(1.05), "A"},
         "Pick up 1.050 A: max 1.050 A: pass"},
        {rule("Pick up", "1.0A", "5%"),
         {"Pick up", oneFloatStep(1.05, 2), "A"},
         "Pick up 1.0500001 A: nominal 1.000 A \u00B1 0.050 A, +5.0 %: fail "
         "(above the high limit 1.050 A)"},
        {rule("Pick up", "1.0A", "5%"),
         {"Pick up", oneFloatStep(0.95, 0), "A"},
         "Pick up 0.9499999 A: nominal 1.000 A \u00B1 0.050 A, -5.0 %: fail "
         "(below the low limit 0.950 A)"},
        {rule("Knee voltage", nullopt, nullopt, "120V"),
         {"Knee voltage", oneFloatStep(120, 0), "V"},
         "Knee voltage 119.99999 V: min 120.000 V: fail (below the minimum 120.000 V)"},
        {rule("Knee voltage", nullopt, nullopt, "120V"),
         {"Knee voltage", asStored(118.3), "V"},
         "Knee voltage 118.300 V: min 120.000 V: fail (below the minimum 120.000 V)"},
        {rule("Delta Angl", nullopt, nullopt, nullopt, "10"),
         {"Delta Angl", asStored(10.018), "\u00B0"},
         "Delta Angl 10.018\u00B0: max 10.000\u00B0: fail (above the maximum 10.000\u00B0)"},
        {rule("Delta Angl", nullopt, nullopt, nullopt, "10"),
         {"Delta Angl", oneFloatStep(10, 11), "\u00B0"},
         "Delta Angl 10.000001\u00B0: max 10.000\u00B0: fail (above the maximum 10.000\u00B0)"},
        // A limit written rounded away from the value: the value at least not written as it.
        {rule("Pick up", nullopt, nullopt, nullopt, "1.0496A"),
         {"Pick up", asStored(1.0498), "A"},
         "Pick up 1.0498 A: max 1.050 A: fail (above the maximum 1.050 A)"},
        // Both limits of one side failed: beyond each.
        {rule("Pick up", "20mA", "1mA", nullopt, "21mA"),
         {"Pick up", oneFloatStep(21, 22), "mA"},
         "Pick up 21.000002 mA: nominal 20.000 mA \u00B1 1.000 mA, +5.0 %, max 21.000 mA: fail "
         "(above the high limit 21.000 mA; above the maximum 21.000 mA)"},
        {rule("Offset", nullopt, nullopt, "0"),
         {"Offset", -1e-12, ""},
         "Offset -0.000000000001: min 0.000000000: fail (below the minimum 0.000000000)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckLine(checkOf(c.rule, c.measured)), c.line);
    }
}

// An empty list is NotAssessed. Any Fail wins, and otherwise any Pass wins.
TEST(TestVerdict, FailBeatsPassWhichBeatsNotAssessed) {
    using enum Verdict;
    struct Case {
        std::vector<Verdict> checks;
        Verdict verdict;
    };
    const Case cases[] = {
        {{}, NotAssessed},
        {{NotAssessed}, NotAssessed},
        {{Pass}, Pass},
        {{NotAssessed, Pass, NotAssessed}, Pass},
        {{Fail}, Fail},
        {{Pass, Fail, Pass}, Fail},
        {{NotAssessed, Fail}, Fail},
        {{Pass, Pass}, Pass},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CombinedVerdict(c.checks), c.verdict);
        // Only the verdict of each check is set, so CombinedVerdict and TestVerdict are compared
        // on the same inputs.
        std::vector<Check> checks(c.checks.size());
        for (std::size_t i = 0; i < checks.size(); ++i) {
            checks[i].verdict = c.checks[i];
        }
        EXPECT_EQ(TestVerdict(checks), c.verdict);
    }
}

// The display text uses a space and the option text uses a hyphen. ParseVerdict accepts both
// exactly as written and refuses other cases, underscores, run-together words and surrounding
// spaces.
TEST(TestVerdict, TextsInBothSpellings) {
    const struct {
        Verdict verdict;
        const char* text;
        const char* option;
    } cases[] = {{Verdict::Pass, "pass", "pass"},
                 {Verdict::Fail, "fail", "fail"},
                 {Verdict::NotAssessed, "not assessed", "not-assessed"}};
    for (const auto& c : cases) {
        EXPECT_EQ(VerdictText(c.verdict), c.text);
        EXPECT_EQ(VerdictOptionText(c.verdict), c.option);
        EXPECT_EQ(ParseVerdict(c.text), c.verdict);
        EXPECT_EQ(ParseVerdict(c.option), c.verdict);
    }
    for (const char* other : {"", "PASS", "passed", "not_assessed", "notassessed", " fail"}) {
        EXPECT_EQ(ParseVerdict(other), nullopt) << other;
    }
}

// A download of the demo tester assessed on one asset's expectations.
TEST(AssessTest, RecordsOfTheDemoTesterWithTheKneePointOfTheirCurve) {
    const std::vector<TestRecord> records = DecodeTestRecords(ReportImage(demoReportImage()), 7);
    // Returns a copy of the record in the given slot. If there is none, it records a failure and
    // returns an empty record.
    const auto bySlot = [&records](std::size_t slot) {
        for (const TestRecord& r : records) {
            if (r.slot == slot) {
                return r;
            }
        }
        ADD_FAILURE() << "no slot " << slot;
        return TestRecord{};
    };

    // Slot 18 holds the curve. AssessableQuantities appends the knee voltage and then the knee
    // current found by FindKneePoint after the record's own quantities.
    const TestRecord curve = bySlot(18);
    const std::vector<Quantity> quantities = AssessableQuantities(curve);
    const auto knee = FindKneePoint(curve.curve);
    ASSERT_TRUE(knee);
    ASSERT_EQ(quantities.size(), curve.quantities.size() + 2);
    EXPECT_EQ(quantities[quantities.size() - 2].name, "Knee voltage");
    EXPECT_EQ(quantities[quantities.size() - 2].value, knee->voltage);
    EXPECT_EQ(quantities[quantities.size() - 2].unit, "V");
    EXPECT_EQ(quantities.back().name, "Knee current");
    EXPECT_EQ(quantities.back().value, knee->current);
    EXPECT_EQ(quantities.back().unit, "A");

    // 0.14kV ±5% becomes 140 V ±7 V. The lowercase "knee voltage" still matches "Knee voltage".
    const std::vector<Expectation> ct{rule("knee voltage", "0.14kV", "5%"),
                                      rule("Knee current", nullopt, nullopt, nullopt, "50mA")};
    const Assessment a = AssessTest(curve, ct);
    ASSERT_EQ(a.checks.size(), 2U);
    const std::string kneeLine = CheckLine(a.checks[0]);
    // rfind with position 0 tests the start of the line only, since the later digits depend on
    // where the knee point falls.
    EXPECT_EQ(kneeLine.rfind("Knee voltage 138.4", 0), 0U) << kneeLine;
    EXPECT_TRUE(kneeLine.ends_with(" V: nominal 140.000 V \u00B1 7.000 V, -1.1 %: pass"))
        << kneeLine;
    // The knee current is above 50 mA, so that check fails, and one failure makes the whole
    // assessment fail.
    EXPECT_EQ(a.checks[1].verdict, Verdict::Fail);
    EXPECT_EQ(a.verdict, Verdict::Fail);

    // Not an excitation curve: the record's own quantities, and nothing to check.
    const TestRecord pickUp = bySlot(0);
    EXPECT_EQ(AssessableQuantities(pickUp).size(), pickUp.quantities.size());
    // Neither rule names a quantity of this record, so the combined verdict is NotAssessed.
    EXPECT_EQ(AssessTest(pickUp, ct).verdict, Verdict::NotAssessed);
    const std::vector<Expectation> relay{rule("Pick up", "1.0A", "5%"),
                                         rule("Drop off", "0.95A", "2%"),
                                         rule("Ratio", nullopt, nullopt, "0.9")};
    const Assessment passed = AssessTest(pickUp, relay);
    EXPECT_EQ(passed.verdict, Verdict::Pass);
    ASSERT_EQ(passed.checks.size(), 3U);
    // 0.95A ±2% is ±0.019 A. 0.953 A is (0.953 - 0.95) / 0.95, about +0.3%.
    EXPECT_EQ(CheckLine(passed.checks[1]),
              "Drop off 0.953 A: nominal 0.950 A \u00B1 0.019 A, +0.3 %: pass");
    // With no rules the assessment is NotAssessed, as for an empty list of verdicts.
    EXPECT_EQ(AssessTest(pickUp, std::vector<Expectation>{}).verdict, Verdict::NotAssessed);
}

} // namespace
} // namespace varne::assessment
