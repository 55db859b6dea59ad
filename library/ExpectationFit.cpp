/*
 * Checks a rule against the tests it could apply to before it is stored. TestsAtHandOf reads the
 * asset's assigned tests, or the library's newest ones when it has none. KindGatherer groups their
 * rows by heading into kinds, each with a test count and the quantities and units reported. FitIn
 * narrows those kinds to the ones whose folded heading contains the rule's folded test kind, and
 * UnitMisfit and ExpectationWarnings then judge the rule against that fit.
 */
#include "library/ExpectationFit.h"

#include "assessment/Assessment.h"
#include "assessment/TextScan.h"
#include "assessment/Units.h"
#include "library/LibraryStatement.h"
#include "library/RecordSelection.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace varne::library {

namespace {

using Reported = ExpectationFit::Reported;

// Names match regardless of case and keep the first spelling seen. Units are compared exactly, so
// each distinct unit string of a name is listed once, in the order first seen.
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

// A test with a curve reports the knee point, so its voltage and current are listed in V and A
// even though no quantities row names them.
void noteKneePoint(std::vector<Reported>& reported) {
    note(reported, std::string(assessment::kKneeVoltage), "V");
    note(reported, std::string(assessment::kKneeCurrent), "A");
}

// One kind's tests, their quantities and their curves, row by row.
class KindGatherer {
public:
    explicit KindGatherer(TestsAtHand& tests) : tests_(tests) {}

    void add(qlonglong test, const QString& heading, const QVariant& name, const QVariant& unit,
             bool curve) {
        TestsAtHand::Kind& kind = kindOf(heading);
        // A test spans one row per quantity, or one row with null quantity columns from the left
        // join. It is therefore counted, and its curve noted, only on its first row.
        if (seen_.insert(test).second) {
            ++kind.tests;
            if (curve) {
                noteKneePoint(kind.quantities);
            }
        }
        if (!name.isNull()) {
            note(kind.quantities, name.toString().toStdString(), unit.toString().toStdString());
        }
    }

private:
    TestsAtHand::Kind& kindOf(const QString& heading) {
        // Headings that differ only in blanks or line breaks fall into one kind; case still tells
        // kinds apart here.
        const std::string joined = heading.simplified().toStdString();
        const auto found = index_.find(joined);
        if (found != index_.end()) {
            return tests_.kinds[found->second];
        }
        // The index holds positions into kinds rather than references, since emplace_back may move
        // the vector's elements.
        index_.emplace(joined, tests_.kinds.size());
        return tests_.kinds.emplace_back(TestsAtHand::Kind{joined, 0, {}});
    }

    TestsAtHand& tests_;
    std::set<qlonglong> seen_;
    std::map<std::string, std::size_t> index_;
};

void gather(LibraryStatement& rows, TestsAtHand& tests) {
    KindGatherer kinds(tests);
    while (rows.next()) {
        kinds.add(rows.value(0).toLongLong(), rows.value(1).toString(), rows.value(2),
                  rows.value(3), rows.value(4).toBool());
    }
}

// These are the columns gather reads by position: test id, heading, quantity name, unit, and
// whether the test has curve points.
const QString kColumns = QStringLiteral(
    "SELECT r.id, r.heading, qu.name, qu.unit, EXISTS (SELECT 1 FROM curve_points c WHERE "
    "c.record_id = r.id) FROM ");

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
        // Joins units as "V, mV and kV", and writes an empty unit as "no unit".
        text += i == 0 ? "" : i + 1 == units.size() ? " and " : ", ";
        text += units[i].empty() ? std::string("no unit") : units[i];
    }
    return text;
}

// The units the rule itself names; a value without one takes the quantity's.
std::vector<std::string> ruleUnits(const assessment::Expectation& e) {
    std::vector<std::string> units;
    // Only the values that are present are looked at, and a value without a unit is skipped. A
    // percent tolerance names no unit and is not among them.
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

TestsAtHand TestsAtHandOf(RecordLibrary& library, std::int64_t assetId) {
    TestsAtHand tests;
    {
        LibraryStatement own(library,
                             kColumns + QStringLiteral("assignments a JOIN records r ON r.id = "
                                                       "a.record_id LEFT JOIN quantities qu ON "
                                                       "qu.record_id = r.id WHERE a.asset_id = ? "
                                                       "ORDER BY r.id, qu.ordinal"),
                             {QVariant::fromValue(static_cast<qlonglong>(assetId))});
        gather(own, tests);
    }
    // No assigned row at all means the asset has no tests yet. The newest kNewestTestsAtHand
    // records are then used instead, and libraryWide makes the warnings say so.
    if (tests.kinds.empty()) {
        tests.libraryWide = true;
        LibraryStatement newest(
            library,
            kColumns + QStringLiteral("(SELECT id, heading FROM records ORDER BY id DESC LIMIT "
                                      "%1) r LEFT JOIN quantities qu ON qu.record_id = r.id "
                                      "ORDER BY r.id, qu.ordinal")
                           .arg(kNewestTestsAtHand));
        gather(newest, tests);
    }
    return tests;
}

ExpectationFit FitIn(const TestsAtHand& tests, const assessment::Expectation& expectation) {
    ExpectationFit fit;
    fit.libraryWide = tests.libraryWide;
    // A test kind found anywhere in a folded heading matches that kind. An empty test kind matches
    // every kind, since finding an empty string returns 0.
    const std::string kind = FoldHeading(expectation.testKind);
    for (const TestsAtHand::Kind& k : tests.kinds) {
        if (FoldHeading(k.heading).find(kind) == std::string::npos) {
            continue;
        }
        fit.testsOfKind += k.tests;
        // Quantities of several matching kinds merge through note, so a name reported by two kinds
        // appears once, with the units of both.
        for (const Reported& r : k.quantities) {
            for (const std::string& unit : r.units) {
                note(fit.reported, r.name, unit);
            }
        }
    }
    return fit;
}

ExpectationFit FitOfExpectation(RecordLibrary& library, std::int64_t assetId,
                                const assessment::Expectation& expectation) {
    return FitIn(TestsAtHandOf(library, assetId), expectation);
}

std::vector<std::string> QuantitiesOfKind(const TestsAtHand& tests, const std::string& testKind) {
    // A probe carrying only a test kind reuses FitIn's matching; FitIn reads no other field of it.
    assessment::Expectation probe;
    probe.testKind = testKind;
    std::vector<std::string> names;
    for (const Reported& r : FitIn(tests, probe).reported) {
        names.push_back(r.name);
    }
    return names;
}

std::string UnitMisfit(const ExpectationFit& fit, const assessment::Expectation& expectation) {
    const Reported* reported = reportedQuantity(fit, expectation.quantity);
    // There is nothing to judge when no test reports the quantity; ExpectationWarnings reports
    // that case instead.
    if (reported == nullptr) {
        return {};
    }
    for (const std::string& unit : ruleUnits(expectation)) {
        // A rule unit fits when converting 1.0 from it into some reported unit succeeds; only
        // whether a conversion exists matters. Example: if no conversion from V into A exists, a
        // rule in V against a quantity reported only in A yields "the rule is in V, but the tests
        // of kind ... report Pick up in A".
        const bool fits =
            std::any_of(reported->units.begin(), reported->units.end(), [&](const std::string& u) {
                return assessment::ConvertUnit(1.0, unit, u).has_value();
            });
        if (!fits) {
            // Only a quantity reported solely without a unit gets the "without a unit" wording. A
            // mix of empty and named units is listed with "no unit" among them.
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
    // With no test of the kind, the missing-quantity check is skipped, because there are no
    // reported quantities to compare against.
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
        // Warns when both the percent part (|nominal| × percent / 100) and the absolute part are
        // zero. Example: nominal 5 with 0% and no absolute part gives 5 × 0 / 100 = 0 and 0.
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
