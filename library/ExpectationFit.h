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
// an asset without tests yet asks the whole library.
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

ExpectationFit FitOfExpectation(RecordLibrary& library, std::int64_t assetId,
                                const assessment::Expectation& expectation);

// Why the rule cannot apply to the quantity as its tests report it: a value of the rule in a
// unit none of them is in ("the rule is in V, Pick up is reported in A"). Empty when it fits,
// or when no test reports the quantity yet.
std::string UnitMisfit(const ExpectationFit& fit, const assessment::Expectation& expectation);

// What may be wrong with a rule that is kept anyway, one sentence each: a test kind that no test
// has, a quantity the tests of the kind do not report, a band of width zero.
std::vector<std::string> ExpectationWarnings(const ExpectationFit& fit,
                                             const assessment::Expectation& expectation);

} // namespace varne::library
