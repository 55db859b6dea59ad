/*
 * Works out a test's assessment: the record's quantities, plus the knee voltage and current of an
 * excitation curve where a knee point is found, are checked against each expectation in order, and
 * the checks' verdicts are combined into one.
 */
#include "assessment/Assessment.h"

#include "report/model/KneePoint.h"

namespace varne::assessment {

std::vector<Quantity> AssessableQuantities(const TestRecord& record) {
    std::vector<Quantity> quantities = record.quantities;
    // Knee quantities come after the record's own, so a record quantity of the same name is the
    // one a check finds, since the first match wins.
    if (!record.curve.empty()) {
        if (const auto knee = FindKneePoint(record.curve)) {
            quantities.push_back(Quantity{std::string(kKneeVoltage), knee->voltage, "V"});
            quantities.push_back(Quantity{std::string(kKneeCurrent), knee->current, "A"});
        }
    }
    return quantities;
}

Verdict TestVerdict(std::span<const Check> checks) {
    std::vector<Verdict> verdicts;
    verdicts.reserve(checks.size());
    for (const Check& check : checks) {
        verdicts.push_back(check.verdict);
    }
    return CombinedVerdict(verdicts);
}

Assessment AssessTest(std::span<const Quantity> quantities,
                      std::span<const Expectation> expectations) {
    Assessment assessment;
    assessment.checks.reserve(expectations.size());
    for (const Expectation& e : expectations) {
        assessment.checks.push_back(AssessQuantity(e, quantities));
    }
    assessment.verdict = TestVerdict(assessment.checks);
    return assessment;
}

Assessment AssessTest(const TestRecord& record, std::span<const Expectation> expectations) {
    return AssessTest(AssessableQuantities(record), expectations);
}

} // namespace varne::assessment
