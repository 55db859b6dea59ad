#include "export/DriftSeries.h"

#include "assessment/Assessment.h"
#include "assessment/TextScan.h"
#include "assessment/Units.h"
#include "report/model/KneePoint.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <tuple>
#include <unordered_map>

namespace varne {

namespace {

bool assessed(assessment::Verdict verdict) {
    return verdict != assessment::Verdict::NotAssessed;
}

// The series in the unit most of its points were measured in (the first such of a tie).
void inOneUnit(DriftSeries& series, const std::vector<std::string>& pointUnits) {
    std::size_t best = 0;
    for (const std::string& unit : pointUnits) {
        const auto count =
            static_cast<std::size_t>(std::count(pointUnits.begin(), pointUnits.end(), unit));
        if (count > best) {
            best = count;
            series.unit = unit;
        }
    }
    for (std::size_t i = 0; i < series.points.size() && i < pointUnits.size(); ++i) {
        DriftPoint& point = series.points[i];
        const std::string& from = pointUnits[i];
        const auto convert = [&](std::optional<double>& value) {
            if (value) {
                value = assessment::ConvertUnit(*value, from, series.unit).value_or(*value);
            }
        };
        point.measured =
            assessment::ConvertUnit(point.measured, from, series.unit).value_or(point.measured);
        for (DriftRule& rule : point.rules) {
            convert(rule.nominal);
            convert(rule.low);
            convert(rule.high);
            convert(rule.min);
            convert(rule.max);
        }
    }
}

} // namespace

double DriftDay(const TestTime& time) {
    using namespace std::chrono;
    const sys_days day{year{time.year} / month{static_cast<unsigned>(time.month)} /
                       std::chrono::day{static_cast<unsigned>(time.day)}};
    return static_cast<double>(day.time_since_epoch().count()) +
           (time.hour * 3600.0 + time.minute * 60.0 + time.second) / 86400.0;
}

namespace {

// Where a test stands among the tests in the order of time (the order given among tests of one
// time), and the check of it: a series comes in the order of its earliest check, the series of
// knee points no rule checked after every series of checks.
struct DriftOrder {
    bool kneeOnly = false;
    TestTime time;
    std::size_t test = 0;
    std::size_t check = 0;
    bool operator<(const DriftOrder& other) const {
        return std::tie(kneeOnly, time, test, check) <
               std::tie(other.kneeOnly, other.time, other.test, other.check);
    }
};

} // namespace

struct DriftSeriesBuilder::State {
    struct Pending {
        DriftSeries series;
        DriftOrder first;
        // Each point's test (its place among the tests given) and the unit it was measured in
        // (by its index in `units`): the points are put in time order once all are in.
        std::vector<std::size_t> pointTest;
        std::vector<std::uint16_t> pointUnit;
        std::vector<std::string> units;

        void addPoint(DriftPoint point, std::size_t test, const std::string& unit) {
            series.points.push_back(std::move(point));
            pointTest.push_back(test);
            auto known = std::find(units.begin(), units.end(), unit);
            if (known == units.end()) {
                known = units.insert(units.end(), unit);
            }
            pointUnit.push_back(static_cast<std::uint16_t>(known - units.begin()));
        }
        const std::string& lastUnit() const { return units[pointUnit.back()]; }
    };
    bool keepTests = true;
    std::vector<Pending> pending;
    // The series of each asset, by their index in `pending`.
    std::unordered_map<std::string, std::vector<std::size_t>> ofAsset;
    std::size_t added = 0;

    // The series of a quantity of an asset (the same name, case ignored, in a unit of its
    // kind), made when it is not there yet; `order` says where the reference stands.
    Pending& seriesOf(const std::string& asset, const std::string& quantity,
                      const std::string& unit, const DriftOrder& order) {
        std::vector<std::size_t>& indexes = ofAsset[asset];
        for (const std::size_t index : indexes) {
            Pending& found = pending[index];
            if (assessment::ConvertUnit(1.0, unit, found.series.unit).has_value() &&
                assessment::EqualIgnoringCase(found.series.quantity, quantity)) {
                if (order < found.first) {
                    found.first = order;
                    found.series.quantity = quantity;
                }
                return found;
            }
        }
        indexes.push_back(pending.size());
        return pending.emplace_back(
            Pending{DriftSeries{asset, quantity, unit, {}}, order, {}, {}, {}});
    }
};

DriftSeriesBuilder::DriftSeriesBuilder(bool keepTests) : state_(std::make_unique<State>()) {
    state_->keepTests = keepTests;
}
DriftSeriesBuilder::~DriftSeriesBuilder() = default;
DriftSeriesBuilder::DriftSeriesBuilder(DriftSeriesBuilder&&) noexcept = default;
DriftSeriesBuilder& DriftSeriesBuilder::operator=(DriftSeriesBuilder&&) noexcept = default;

void DriftSeriesBuilder::add(const ExportedRecord& test) {
    const std::size_t index = state_->added++;
    // Tests of no asset, or without a date, are left out.
    if (!test.asset || !test.record.testedAt) {
        return;
    }
    const TestTime& time = *test.record.testedAt;
    bool kneeChecked = false;
    // Several rules may check one quantity of a test: one point, with each rule.
    std::vector<State::Pending*> touched; // the series that have this test's point
    for (std::size_t c = 0; c < test.assessment.checks.size(); ++c) {
        const assessment::Check& check = test.assessment.checks[c];
        if (!check.measured || !assessed(check.verdict)) {
            continue;
        }
        const DriftOrder order{false, time, index, c};
        State::Pending& s = state_->seriesOf(*test.asset, check.quantity, check.unit, order);
        if (std::find(touched.begin(), touched.end(), &s) == touched.end()) {
            touched.push_back(&s);
            s.addPoint({time,
                        *check.measured,
                        check.verdict,
                        {},
                        state_->keepTests ? test.fingerprint : std::string()},
                       index, check.unit);
        }
        DriftPoint& point = s.series.points.back();
        if (check.verdict == assessment::Verdict::Fail) {
            point.verdict = assessment::Verdict::Fail;
        }
        // Another check of the point may be in another unit of its kind.
        const std::string& pointUnit = s.lastUnit();
        const auto inPointUnit = [&](std::optional<double> value) {
            return value ? assessment::ConvertUnit(*value, check.unit, pointUnit) : value;
        };
        const DriftRule rule{inPointUnit(check.nominal), inPointUnit(check.low),
                             inPointUnit(check.high), inPointUnit(check.min),
                             inPointUnit(check.max)};
        if (std::find(point.rules.begin(), point.rules.end(), rule) == point.rules.end()) {
            point.rules.push_back(rule);
        }
        kneeChecked =
            kneeChecked || assessment::EqualIgnoringCase(check.quantity, assessment::kKneeVoltage);
    }
    if (!kneeChecked && !test.record.curve.empty()) {
        if (const auto knee = FindKneePoint(test.record.curve)) {
            const DriftOrder order{true, time, index, 0};
            State::Pending& s =
                state_->seriesOf(*test.asset, std::string(assessment::kKneeVoltage), "V", order);
            s.addPoint({time,
                        knee->voltage,
                        assessment::Verdict::NotAssessed,
                        {},
                        state_->keepTests ? test.fingerprint : std::string()},
                       index, "V");
        }
    }
}

std::vector<DriftSeries> DriftSeriesBuilder::series() {
    std::vector<State::Pending>& pending = state_->pending;
    std::stable_sort(
        pending.begin(), pending.end(),
        [](const State::Pending& a, const State::Pending& b) { return a.first < b.first; });
    std::vector<DriftSeries> series;
    for (State::Pending& p : pending) {
        if (p.series.points.size() < 2) {
            continue;
        }
        // Oldest first; one point a test, so no two stand at one place.
        std::vector<std::size_t> byTime(p.series.points.size());
        for (std::size_t i = 0; i < byTime.size(); ++i) {
            byTime[i] = i;
        }
        std::sort(byTime.begin(), byTime.end(), [&](std::size_t a, std::size_t b) {
            return std::tie(p.series.points[a].time, p.pointTest[a]) <
                   std::tie(p.series.points[b].time, p.pointTest[b]);
        });
        DriftSeries& done = series.emplace_back(DriftSeries{
            std::move(p.series.asset), std::move(p.series.quantity), std::move(p.series.unit), {}});
        std::vector<std::string> units;
        done.points.reserve(byTime.size());
        units.reserve(byTime.size());
        for (const std::size_t i : byTime) {
            done.points.push_back(std::move(p.series.points[i]));
            units.push_back(p.units[p.pointUnit[i]]);
        }
        inOneUnit(done, units);
        p = State::Pending{}; // its points now in the series
    }
    pending.clear();
    state_->ofAsset.clear();
    return series;
}

std::vector<DriftSeries> DriftSeriesOf(std::span<const ExportedRecord> tests) {
    DriftSeriesBuilder builder;
    for (const ExportedRecord& test : tests) {
        builder.add(test);
    }
    return builder.series();
}

} // namespace varne
