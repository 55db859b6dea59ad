#include "export/DriftSeries.h"

#include "assessment/Assessment.h"
#include "assessment/TextScan.h"
#include "assessment/Units.h"
#include "report/model/KneePoint.h"

#include <algorithm>
#include <chrono>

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

std::vector<DriftSeries> DriftSeriesOf(std::span<const ExportedRecord> tests) {
    std::vector<DriftSeries> series;
    // The unit each point was measured in, by series: a quantity some tests report in mA and
    // others in A is one series, put into one unit once all its points are in.
    std::vector<std::vector<std::string>> pointUnits;
    const auto seriesOf = [&series, &pointUnits](const std::string& asset,
                                                 const std::string& quantity,
                                                 const std::string& unit) -> DriftSeries& {
        const auto found = std::find_if(series.begin(), series.end(), [&](const DriftSeries& s) {
            return s.asset == asset && assessment::ConvertUnit(1.0, unit, s.unit).has_value() &&
                   assessment::EqualIgnoringCase(s.quantity, quantity);
        });
        if (found != series.end()) {
            return *found;
        }
        pointUnits.emplace_back();
        return series.emplace_back(DriftSeries{asset, quantity, unit, {}});
    };
    // Oldest first: the tests come newest first from the library.
    std::vector<const ExportedRecord*> dated;
    for (const ExportedRecord& test : tests) {
        if (test.asset && test.record.testedAt) {
            dated.push_back(&test);
        }
    }
    std::stable_sort(dated.begin(), dated.end(), [](const auto* a, const auto* b) {
        return *a->record.testedAt < *b->record.testedAt;
    });
    // The series of each asset in the order of its first check, whatever the order of time.
    for (const ExportedRecord* test : dated) {
        for (const assessment::Check& check : test->assessment.checks) {
            if (check.measured && assessed(check.verdict)) {
                seriesOf(*test->asset, check.quantity, check.unit);
            }
        }
    }
    for (const ExportedRecord* test : dated) {
        bool kneeChecked = false;
        // Several rules may check one quantity of a test: one point, with each rule.
        std::vector<std::size_t> touched; // the series that have this test's point
        for (const assessment::Check& check : test->assessment.checks) {
            if (!check.measured || !assessed(check.verdict)) {
                continue;
            }
            DriftSeries& s = seriesOf(*test->asset, check.quantity, check.unit);
            const auto index = static_cast<std::size_t>(&s - series.data());
            if (std::find(touched.begin(), touched.end(), index) == touched.end()) {
                touched.push_back(index);
                s.points.push_back({*test->record.testedAt,
                                    *check.measured,
                                    check.verdict,
                                    {},
                                    test->fingerprint});
                pointUnits[index].push_back(check.unit);
            }
            DriftPoint& point = s.points.back();
            if (check.verdict == assessment::Verdict::Fail) {
                point.verdict = assessment::Verdict::Fail;
            }
            // Another check of the point may be in another unit of its kind.
            const std::string& pointUnit = pointUnits[index].back();
            const auto inPointUnit = [&](std::optional<double> value) {
                return value ? assessment::ConvertUnit(*value, check.unit, pointUnit) : value;
            };
            const DriftRule rule{inPointUnit(check.nominal), inPointUnit(check.low),
                                 inPointUnit(check.high), inPointUnit(check.min),
                                 inPointUnit(check.max)};
            if (std::find(point.rules.begin(), point.rules.end(), rule) == point.rules.end()) {
                point.rules.push_back(rule);
            }
            kneeChecked = kneeChecked ||
                          assessment::EqualIgnoringCase(check.quantity, assessment::kKneeVoltage);
        }
        if (!kneeChecked && !test->record.curve.empty()) {
            if (const auto knee = FindKneePoint(test->record.curve)) {
                DriftSeries& s = seriesOf(*test->asset, std::string(assessment::kKneeVoltage), "V");
                s.points.push_back({*test->record.testedAt,
                                    knee->voltage,
                                    assessment::Verdict::NotAssessed,
                                    {},
                                    test->fingerprint});
                pointUnits[static_cast<std::size_t>(&s - series.data())].push_back("V");
            }
        }
    }
    for (std::size_t i = 0; i < series.size(); ++i) {
        inOneUnit(series[i], pointUnits[i]);
    }
    std::erase_if(series, [](const DriftSeries& s) { return s.points.size() < 2; });
    return series;
}

} // namespace varne
