#include "library/ExpectationFit.h"

#include "assessment/Assessment.h"
#include "assessment/TextScan.h"
#include "assessment/Units.h"
#include "library/LibraryStatement.h"
#include "library/LikePattern.h"
#include "library/RecordSelection.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace varne::library {

namespace {

using Reported = ExpectationFit::Reported;

void note(std::vector<Reported>& reported, const std::string& name, const std::string& unit) {
    auto found = std::find_if(reported.begin(), reported.end(), [&](const Reported& r) {
        return assessment::EqualIgnoringCase(r.name, name);
    });
    if (found == reported.end()) {
        reported.push_back({name, {}});
        found = std::prev(reported.end());
    }
    if (std::find(found->units.begin(), found->units.end(), unit) == found->units.end()) {
        found->units.push_back(unit);
    }
}

void noteKneePoint(std::vector<Reported>& reported) {
    note(reported, std::string(assessment::kKneeVoltage), "V");
    note(reported, std::string(assessment::kKneeCurrent), "A");
}

// The asset's own tests, matched on their headings as the assessment matches them.
void readAssetTests(RecordLibrary& library, std::int64_t assetId, const std::string& kind,
                    ExpectationFit& fit) {
    LibraryStatement q(library,
                       QStringLiteral("SELECT r.id, r.heading, qu.name, qu.unit, EXISTS (SELECT 1 "
                                      "FROM curve_points c WHERE c.record_id = r.id) FROM "
                                      "assignments a JOIN records r ON r.id = a.record_id LEFT "
                                      "JOIN quantities qu ON qu.record_id = r.id WHERE "
                                      "a.asset_id = ? ORDER BY r.id, qu.ordinal"),
                       {QVariant::fromValue(static_cast<qlonglong>(assetId))});
    std::set<qlonglong> tests;
    std::set<qlonglong> ofKind;
    while (q.next()) {
        const qlonglong id = q.value(0).toLongLong();
        tests.insert(id);
        if (FoldHeading(q.value(1).toString().toStdString()).find(kind) == std::string::npos) {
            continue;
        }
        if (ofKind.insert(id).second && q.value(4).toBool()) {
            noteKneePoint(fit.reported);
        }
        if (!q.value(2).isNull()) {
            note(fit.reported, q.value(2).toString().toStdString(),
                 q.value(3).toString().toStdString());
        }
    }
    fit.libraryWide = tests.empty();
    fit.testsOfKind = ofKind.size();
}

// Every test of the library whose folded heading holds the kind.
void readLibraryTests(RecordLibrary& library, const std::string& kind, ExpectationFit& fit) {
    const QString pattern =
        QStringLiteral("%") + EscapeLike(QString::fromStdString(kind)) + QStringLiteral("%");
    const QString ofKind = QStringLiteral(" r.heading_folded LIKE ? ESCAPE '\\'");
    {
        LibraryStatement count(library, "SELECT COUNT(*) FROM records r WHERE" + ofKind, {pattern});
        fit.testsOfKind = count.next() ? static_cast<std::size_t>(count.value(0).toLongLong()) : 0;
    }
    if (fit.testsOfKind == 0) {
        return;
    }
    {
        LibraryStatement curve(library,
                               "SELECT 1 FROM records r WHERE" + ofKind +
                                   " AND EXISTS (SELECT 1 FROM curve_points c WHERE "
                                   "c.record_id = r.id) LIMIT 1",
                               {pattern});
        if (curve.next()) {
            noteKneePoint(fit.reported);
        }
    }
    LibraryStatement names(library,
                           "SELECT DISTINCT qu.name, qu.unit FROM records r JOIN quantities qu "
                           "ON qu.record_id = r.id WHERE" +
                               ofKind,
                           {pattern});
    while (names.next()) {
        note(fit.reported, names.value(0).toString().toStdString(),
             names.value(1).toString().toStdString());
    }
}

const Reported* reportedQuantity(const ExpectationFit& fit, const std::string& quantity) {
    const auto found =
        std::find_if(fit.reported.begin(), fit.reported.end(), [&](const Reported& r) {
            return assessment::EqualIgnoringCase(r.name, quantity);
        });
    return found == fit.reported.end() ? nullptr : &*found;
}

std::string unitsText(const std::vector<std::string>& units) {
    std::string text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        text += i == 0 ? "" : i + 1 == units.size() ? " and " : ", ";
        text += units[i].empty() ? std::string("no unit") : units[i];
    }
    return text;
}

// The units the rule itself names; a value without one takes the quantity's.
std::vector<std::string> ruleUnits(const assessment::Expectation& e) {
    std::vector<std::string> units;
    for (const auto* value :
         {e.nominal ? &*e.nominal : nullptr, e.min ? &*e.min : nullptr, e.max ? &*e.max : nullptr,
          e.tolerance && e.tolerance->absolute ? &*e.tolerance->absolute : nullptr}) {
        if (value != nullptr && !value->unit.empty()) {
            units.push_back(value->unit);
        }
    }
    return units;
}

} // namespace

ExpectationFit FitOfExpectation(RecordLibrary& library, std::int64_t assetId,
                                const assessment::Expectation& expectation) {
    ExpectationFit fit;
    const std::string kind = FoldHeading(expectation.testKind);
    readAssetTests(library, assetId, kind, fit);
    if (fit.libraryWide) {
        readLibraryTests(library, kind, fit);
    }
    return fit;
}

std::string UnitMisfit(const ExpectationFit& fit, const assessment::Expectation& expectation) {
    const Reported* reported = reportedQuantity(fit, expectation.quantity);
    if (reported == nullptr) {
        return {};
    }
    for (const std::string& unit : ruleUnits(expectation)) {
        const bool fits =
            std::any_of(reported->units.begin(), reported->units.end(), [&](const std::string& u) {
                return assessment::ConvertUnit(1.0, unit, u).has_value();
            });
        if (!fits) {
            const bool unitless = reported->units == std::vector<std::string>{""};
            return "the rule is in " + unit + ", but the tests of kind \"" + expectation.testKind +
                   "\" report " + reported->name +
                   (unitless ? std::string(" without a unit")
                             : " in " + unitsText(reported->units));
        }
    }
    return {};
}

std::vector<std::string> ExpectationWarnings(const ExpectationFit& fit,
                                             const assessment::Expectation& e) {
    std::vector<std::string> warnings;
    if (fit.testsOfKind == 0) {
        warnings.push_back(
            std::string(fit.libraryWide ? "no test in the library" : "no test of the asset") +
            " has \"" + e.testKind +
            "\" in its heading yet: the rule applies to none until one has");
    } else if (reportedQuantity(fit, e.quantity) == nullptr) {
        std::string names;
        for (const Reported& r : fit.reported) {
            names += (names.empty() ? "" : ", ") + r.name;
        }
        warnings.push_back("the tests of kind \"" + e.testKind + "\" do not report \"" +
                           e.quantity + "\"" +
                           (names.empty() ? std::string(" (they report no quantity)")
                                          : " (they report " + names + ")"));
    }
    if (e.nominal && e.tolerance) {
        const double percentPart =
            std::abs(e.nominal->number) * e.tolerance->percent.value_or(0) / 100;
        const double absolutePart = e.tolerance->absolute ? e.tolerance->absolute->number : 0;
        if (percentPart == 0 && absolutePart == 0) {
            warnings.push_back("nominal " + e.nominal->text + " with a tolerance of " +
                               e.tolerance->text + " is a band of width zero: only exactly " +
                               e.nominal->text + " passes");
        }
    }
    return warnings;
}

} // namespace varne::library
