/*
 * Tests DriftSeriesOf, which turns exported records into per-asset, per-quantity series of
 * measured points ordered by test time, and DriftDay, the numeric time axis those points use. The
 * test and check helpers build records, and check gives every rule the same band: nominal 1.0, low
 * 0.95, high 1.05. The cases cover ordering, quantity names matched without regard to case,
 * leaving out undated tests and tests of no asset, knee voltages taken from curves, merging
 * several rules on one test, and bringing mA and A into one unit.
 */
#include "export/DriftSeries.h"

#include "report/model/KneePoint.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace varne {
namespace {

using assessment::Verdict;

// Eight rising points that flatten out. The expected knee voltage is computed from them with
// FindKneePoint rather than written out.
const std::vector<CurvePoint> kCurve{
    {0.005f, 20.1f},  {0.010f, 45.3f},  {0.020f, 82.6f},  {0.040f, 121.8f},
    {0.080f, 148.9f}, {0.150f, 163.2f}, {0.300f, 172.5f}, {0.600f, 178.9f},
};

// Only the quantity, the unit, the measured value and the verdict vary; the rule's band is the
// same for every check built here.
assessment::Check check(const std::string& quantity, const std::string& unit, double measured,
                        Verdict verdict) {
    assessment::Check c;
    c.quantity = quantity;
    c.unit = unit;
    c.measured = measured;
    c.nominal = 1.0;
    c.low = 0.95;
    c.high = 1.05;
    c.verdict = verdict;
    return c;
}

// Builds a record with only a fingerprint, a test time, a curve, an asset and checks set; the
// assessment verdict is left at its default.
ExportedRecord test(const std::string& fingerprint, std::optional<TestTime> time,
                    std::optional<std::string> asset, std::vector<assessment::Check> checks,
                    std::vector<CurvePoint> curve = {}) {
    ExportedRecord r;
    r.fingerprint = fingerprint;
    r.record.testedAt = time;
    r.record.curve = std::move(curve);
    r.asset = std::move(asset);
    r.assessment.checks = std::move(checks);
    return r;
}

TEST(DriftSeries, EachAssetsQuantitiesOldestFirstWithTheKneeVoltageOfItsCurves) {
    const TestTime may{2024, 5, 14, 8, 0, 0};
    const TestTime june{2024, 6, 1, 9, 30, 0};
    const TestTime july{2024, 7, 2, 10, 0, 0};
    const double knee = FindKneePoint(kCurve)->voltage;
    // Newest first, as the library lists them.
    const std::vector<ExportedRecord> tests{
        test("r3", july, "North/Relay", {check("Pick up", "A", 1.07, Verdict::Fail)}),
        test("ct2", july, "North/CT", {check("Knee voltage", "V", 120.5, Verdict::Fail)}, kCurve),
        test("r2", june, "North/Relay",
             {check("pick up", "A", 1.01, Verdict::Pass),
              check("Trip Time", "", 0, Verdict::NotAssessed)}),
        test("ct1", june, "North/CT", {}, kCurve),
        test("r1", may, "North/Relay",
             {check("Pick up", "mA", 990, Verdict::Pass),
              check("Pick up", "A", 0.99, Verdict::Pass)}),
        test("free", may, std::nullopt, {check("Pick up", "A", 1.0, Verdict::Pass)}),
        test("undated", std::nullopt, "North/Relay", {check("Pick up", "A", 1.0, Verdict::Pass)}),
        test("ct0", may, "North/CT", {}, {{0.01f, 10.0f}}), // no knee point to plot
    };
    // Trip Time has only a NotAssessed check, so it gets no series. Of the remaining tests, "free"
    // has no asset, "undated" has no time, and ct0's one-point curve has no knee. That leaves Pick
    // up on North/Relay and Knee voltage on North/CT.
    const std::vector<DriftSeries> series = DriftSeriesOf(tests);
    ASSERT_EQ(series.size(), 2U) << "none of the unchecked trip time";

    const DriftSeries& pickUp = series[0];
    EXPECT_EQ(pickUp.asset, "North/Relay");
    EXPECT_EQ(pickUp.quantity, "Pick up");
    EXPECT_EQ(pickUp.unit, "A");
    // The points come from r1, r2 and r3, oldest first, although the input lists them newest
    // first. r1's 990 mA check and its 0.99 A check make a single point.
    ASSERT_EQ(pickUp.points.size(), 3U) << "the undated test and the test of no asset left out";
    EXPECT_EQ(pickUp.points[0].measured, 0.99);
    EXPECT_EQ(pickUp.points[1].measured, 1.01) << "the name's case ignored";
    EXPECT_EQ(pickUp.points[2].verdict, Verdict::Fail);
    ASSERT_EQ(pickUp.points[2].rules.size(), 1U);
    EXPECT_EQ(pickUp.points[2].rules[0].high, 1.05) << "each point keeps its rule";

    // ct1 has a curve but no check, so its point is the curve's knee with no verdict and no rules.
    // ct2 has a Knee voltage check, and the check's 120.5 takes the place of the curve's value.
    const DriftSeries& kneeSeries = series[1];
    EXPECT_EQ(kneeSeries.asset, "North/CT");
    EXPECT_EQ(kneeSeries.quantity, "Knee voltage");
    EXPECT_EQ(kneeSeries.unit, "V");
    ASSERT_EQ(kneeSeries.points.size(), 2U);
    EXPECT_DOUBLE_EQ(kneeSeries.points[0].measured, knee) << "the curve's own knee, unchecked";
    EXPECT_EQ(kneeSeries.points[0].verdict, Verdict::NotAssessed);
    EXPECT_TRUE(kneeSeries.points[0].rules.empty());
    EXPECT_EQ(kneeSeries.points[1].measured, 120.5) << "the check's value where one was made";
    EXPECT_EQ(kneeSeries.points[1].verdict, Verdict::Fail);

    // DriftDay counts days with the time of day as a fraction. This time is one day and twelve
    // hours from the start of the count, giving 1.5.
    EXPECT_EQ(DriftDay(TestTime{1970, 1, 2, 12, 0, 0}), 1.5);
    // 18 days and 1.5 hours separate the two times, so the difference is 18 + 1.5 / 24.
    EXPECT_EQ(DriftDay(june) - DriftDay(may), 18 + 1.5 / 24);
}

// Whatever order the tests come in, the series come in the order of their oldest check (tests
// of one time in the order given), each named as that check names it, the knee voltages that no
// rule checked after them.
TEST(DriftSeries, SeriesComeInTheOrderOfTheirOldestCheckAndAreNamedByIt) {
    const TestTime may{2024, 5, 14, 8, 0, 0};
    const TestTime june{2024, 6, 1, 9, 30, 0};
    const TestTime july{2024, 7, 2, 10, 0, 0};
    const std::vector<ExportedRecord> tests{
        test("c", july, "A",
             {check("Trip time", "s", 0.1, Verdict::Pass),
              check("PICK UP", "A", 1.0, Verdict::Pass)}),
        test("b", june, "B", {}, kCurve),
        test("b2", july, "B", {}, kCurve),
        test("a", may, "A", {check("pick up", "A", 1.0, Verdict::Pass)}),
        test("a2", may, "A", {check("trip time", "s", 0.2, Verdict::Pass)}),
    };
    // a and a2 share a time and a comes first in the list, so pick up precedes trip time. Both
    // take the lowercase names of those oldest checks, although c writes "PICK UP" and "Trip
    // time". B's knee series comes third even though its first test is older than c.
    const std::vector<DriftSeries> series = DriftSeriesOf(tests);
    ASSERT_EQ(series.size(), 3U);
    EXPECT_EQ(series[0].quantity, "pick up");
    EXPECT_EQ(series[1].quantity, "trip time");
    ASSERT_EQ(series[1].points.size(), 2U);
    EXPECT_EQ(series[1].points[0].test, "a2");
    EXPECT_EQ(series[1].points[1].test, "c");
    EXPECT_EQ(series[2].asset, "B");
    ASSERT_EQ(series[2].points.size(), 2U);
    EXPECT_EQ(series[2].points[0].test, "b");
}

// Two rules of one quantity check a test twice: one point of the test, failed when either rule
// failed it, with both rules (a rule given twice once).
TEST(DriftSeries, OnePointATestWithEveryRuleThatCheckedIt) {
    // These checks carry min and max limits instead of a nominal band.
    const auto rule = [](double measured, Verdict verdict, double min, double max) {
        assessment::Check c;
        c.quantity = "Pick up";
        c.unit = "A";
        c.measured = measured;
        c.min = min;
        c.max = max;
        c.verdict = verdict;
        return c;
    };
    // r3 passes the 10..1000 rule and fails the 0..40 rule. r2 lists the 0..40 rule twice. r1
    // fails the 10..1000 rule.
    const std::vector<ExportedRecord> tests{
        test("r3", TestTime{2026, 6, 12, 9, 0, 0}, "Plant/Relay",
             {rule(48, Verdict::Pass, 10, 1000), rule(48, Verdict::Fail, 0, 40)}),
        test("r2", TestTime{2026, 6, 10, 9, 0, 0}, "Plant/Relay",
             {rule(30, Verdict::Pass, 10, 1000), rule(30, Verdict::Pass, 0, 40),
              rule(30, Verdict::Pass, 0, 40)}),
        test("r1", TestTime{2025, 1, 10, 9, 0, 0}, "Plant/Relay",
             {rule(5, Verdict::Fail, 10, 1000), rule(5, Verdict::Pass, 0, 40)}),
    };
    const std::vector<DriftSeries> series = DriftSeriesOf(tests);
    ASSERT_EQ(series.size(), 1U);
    const std::vector<DriftPoint>& points = series[0].points;
    ASSERT_EQ(points.size(), 3U) << "three tests, six checks";
    EXPECT_EQ(points[0].verdict, Verdict::Fail) << "the first rule failed it";
    EXPECT_EQ(points[1].verdict, Verdict::Pass);
    EXPECT_EQ(points[2].verdict, Verdict::Fail) << "the second rule failed it";
    // On each point the rules keep the order the checks were given in, and r2's repeated rule is
    // counted once.
    for (const DriftPoint& p : points) {
        ASSERT_EQ(p.rules.size(), 2U);
        EXPECT_EQ(p.rules[0].max, 1000);
        EXPECT_EQ(p.rules[1].max, 40);
    }
}

TEST(DriftSeries, AQuantityInMilliamperesAndInAmperesIsOneSeriesInTheUnitMostTestsUse) {
    assessment::Check inMilliamperes = check("Pick up", "mA", 1020, Verdict::Pass);
    inMilliamperes.nominal = 1000;
    inMilliamperes.low = 950;
    inMilliamperes.high = 1050;
    // r2 measures in mA with a 950..1050 band, r0 and r1 in A. r3 alone has volts, twice, which
    // would be a series of one test.
    const std::vector<ExportedRecord> tests{
        test("r2", TestTime{2026, 6, 10, 9, 0, 0}, "Plant/Relay", {inMilliamperes}),
        test("r1", TestTime{2026, 1, 10, 9, 0, 0}, "Plant/Relay",
             {check("pick up", "A", 0.98, Verdict::Pass)}),
        test("r0", TestTime{2025, 1, 10, 9, 0, 0}, "Plant/Relay",
             {check("Pick up", "A", 0.99, Verdict::Pass)}),
        test("r3", TestTime{2026, 9, 10, 9, 0, 0}, "Plant/Relay",
             {check("Pick up", "V", 60, Verdict::Pass), check("Pick up", "V", 61, Verdict::Pass)}),
    };
    // Two tests in A outnumber one in mA, so the series uses A. r2's 1020 mA becomes 1.02, and its
    // rule is scaled the same way: nominal 1.0, high 1.05.
    const std::vector<DriftSeries> series = DriftSeriesOf(tests);
    ASSERT_EQ(series.size(), 1U) << "volts are another series, of one test: left out";
    EXPECT_EQ(series[0].unit, "A");
    ASSERT_EQ(series[0].points.size(), 3U);
    EXPECT_EQ(series[0].points[1].measured, 0.98);
    EXPECT_EQ(series[0].points[2].measured, 1.02) << "1020 mA";
    ASSERT_EQ(series[0].points[2].rules.size(), 1U);
    EXPECT_EQ(series[0].points[2].rules[0].nominal, 1.0);
    EXPECT_EQ(series[0].points[2].rules[0].high, 1.05);
}

} // namespace
} // namespace varne
