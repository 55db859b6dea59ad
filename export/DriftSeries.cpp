#include "export/DriftSeries.h"

#include "assessment/Assessment.h"
#include "assessment/TextScan.h"
#include "report/model/KneePoint.h"

#include <algorithm>
#include <chrono>

namespace varne {

namespace {

bool assessed(assessment::Verdict verdict) {
    return verdict != assessment::Verdict::NotAssessed;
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
    const auto seriesOf = [&series](const std::string& asset, const std::string& quantity,
                                    const std::string& unit) -> DriftSeries& {
        const auto found = std::find_if(series.begin(), series.end(), [&](const DriftSeries& s) {
            return s.asset == asset && s.unit == unit &&
                   assessment::EqualIgnoringCase(s.quantity, quantity);
        });
        if (found != series.end()) {
            return *found;
        }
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
                s.points.push_back({*test->record.testedAt, *check.measured, check.verdict, {}});
            }
            DriftPoint& point = s.points.back();
            if (check.verdict == assessment::Verdict::Fail) {
                point.verdict = assessment::Verdict::Fail;
            }
            const DriftRule rule{check.nominal, check.low, check.high, check.min, check.max};
            if (std::find(point.rules.begin(), point.rules.end(), rule) == point.rules.end()) {
                point.rules.push_back(rule);
            }
            kneeChecked = kneeChecked ||
                          assessment::EqualIgnoringCase(check.quantity, assessment::kKneeVoltage);
        }
        if (!kneeChecked && !test->record.curve.empty()) {
            if (const auto knee = FindKneePoint(test->record.curve)) {
                seriesOf(*test->asset, std::string(assessment::kKneeVoltage), "V")
                    .points.push_back(
                        {*test->record.testedAt, knee->voltage, assessment::Verdict::NotAssessed});
            }
        }
    }
    std::erase_if(series, [](const DriftSeries& s) { return s.points.size() < 2; });
    return series;
}

} // namespace varne
