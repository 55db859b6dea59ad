#pragma once

#include "assessment/Expectation.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varne::library {

class RecordLibrary;

// What the tests say about a rule before it is kept: how many of them its test kind matches,
// and which quantities those tests report, in which units. The asset's own tests are asked;
// an asset without tests yet asks the library's newest tests.
struct ExpectationFit {
    bool libraryWide = false;
    std::size_t testsOfKind = 0;
    // The quantities the tests of the kind report, each name once (as first seen) with every
    // unit it comes in; the knee point's two where those tests hold a curve.
    struct Reported {
        std::string name;
        std::vector<std::string> units;
    };
    std::vector<Reported> reported;
};

// The tests a rule of an asset can apply to, as the expectation editor offers them: each kind
// of the asset's tests (of the library's newest tests, for an asset without tests) with how
// many tests it has and the quantities they report.
struct TestsAtHand {
    bool libraryWide = false;
    struct Kind {
        std::string heading; // its lines joined by a blank
        std::size_t tests = 0;
        std::vector<ExpectationFit::Reported> quantities;
    };
    std::vector<Kind> kinds;
};

// How many of the library's newest tests stand for it, for an asset without tests.
inline constexpr int kNewestTestsAtHand = 20000;

TestsAtHand TestsAtHandOf(RecordLibrary& library, std::int64_t assetId);

// The fit of a rule to those tests: the kinds whose heading holds its test kind (case and blanks
// folded, as the assessment matches them).
ExpectationFit FitIn(const TestsAtHand& tests, const assessment::Expectation& expectation);

// FitIn of the asset's tests at hand.
ExpectationFit FitOfExpectation(RecordLibrary& library, std::int64_t assetId,
                                const assessment::Expectation& expectation);

// The quantities the tests of the kinds whose heading holds `testKind` report (all kinds' for
// an empty one), each name once.
std::vector<std::string> QuantitiesOfKind(const TestsAtHand& tests, const std::string& testKind);

// Why the rule cannot apply to the quantity as its tests report it: a value of the rule in a
// unit none of them is in ("the rule is in V, Pick up is reported in A"). Empty when it fits,
// or when no test reports the quantity yet.
std::string UnitMisfit(const ExpectationFit& fit, const assessment::Expectation& expectation);

// What may be wrong with a rule that is kept anyway, one sentence each: a test kind that no test
// has, a quantity the tests of the kind do not report, a band of width zero.
std::vector<std::string> ExpectationWarnings(const ExpectationFit& fit,
                                             const assessment::Expectation& expectation);

} // namespace varne::library
