#pragma once

#include "assessment/Verdict.h"
#include "export/ExportedRecord.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varne {

// A rule a check of a drift point used, in the quantity's unit.
struct DriftRule {
    std::optional<double> nominal = {};
    std::optional<double> low = {}; // the tolerance band
    std::optional<double> high = {};
    std::optional<double> min = {};
    std::optional<double> max = {};
    bool operator==(const DriftRule&) const = default;
};

// One test's measured value of a quantity in a drift plot: when it was tested, what was
// measured, what the test's checks of it found together (a fail when any failed), and the rule
// of each of those checks, in the order of the asset's expectations (none for a knee point that
// no rule checked).
struct DriftPoint {
    TestTime time;
    double measured = 0;
    assessment::Verdict verdict = assessment::Verdict::NotAssessed;
    std::vector<DriftRule> rules = {};
    std::string test = {}; // the test's fingerprint
};

// How one quantity of one asset went over its tests, oldest first.
struct DriftSeries {
    std::string asset;
    std::string quantity; // as the first of its tests names it
    std::string unit;
    std::vector<DriftPoint> points = {};
};

// The drift series of the tests' assets: for each asset and each quantity its checks measured
// (the same name, case ignored, in units of one kind: mA and A are one series, in the unit most of
// its tests use) the dated tests whose checks of it passed or
// failed, one point a test whatever the number of rules that checked it, and for the CTs the knee
// voltage of every dated excitation curve with a knee point (with the rule of its check when it was
// checked). Only series of two or more points; in the order of the assets' first tests and of the
// quantities' first checks. Tests of no asset, or without a date, are left out.
std::vector<DriftSeries> DriftSeriesOf(std::span<const ExportedRecord> tests);

// DriftSeriesOf of tests given one at a time, in the same order: what it keeps of them is their
// points alone. Without `keepTests` the points do not say their test (DriftPoint::test is
// empty): what a plot on paper does without, for a hundred thousand tests.
class DriftSeriesBuilder {
public:
    explicit DriftSeriesBuilder(bool keepTests = true);
    ~DriftSeriesBuilder();
    DriftSeriesBuilder(DriftSeriesBuilder&&) noexcept;
    DriftSeriesBuilder& operator=(DriftSeriesBuilder&&) noexcept;

    void add(const ExportedRecord& test);
    // The series of the tests added; the builder is then done with.
    std::vector<DriftSeries> series();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Days since 1970-01-01 of a test time, with the time of day as a fraction: the drift plot's
// horizontal axis.
double DriftDay(const TestTime& time);

} // namespace varne
