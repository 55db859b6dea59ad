#pragma once

#include "base/Sha256.h"
#include "export/ExportedRecord.h"

#include <span>
#include <string>

namespace varne {

// The text a report number is taken from: one line for each test in the report's order, its
// fields separated by tabs: the fingerprint, the verdict, then for each check its quantity,
// unit, measured value (the fewest digits that read back, "-" for none), the rule as given
// (nominal, tolerance, minimum, maximum; empty where not given) and the check's verdict.
// Times of assessment, notes and the report's layout are not part of it.
std::string ReportNumberText(std::span<const ExportedRecord> tests);

// The report's number: the first 12 hex digits of the SHA-256 of ReportNumberText. The same
// tests with the same verdicts and rules give the same number; another verdict, rule or test
// another.
std::string ReportNumber(std::span<const ExportedRecord> tests);

// ReportNumber of tests given one at a time, in the report's order.
class ReportNumberStream {
public:
    void add(const ExportedRecord& test);
    // The number of the tests added; the stream is then done with.
    std::string number();

private:
    Sha256Stream hash_;
    std::string line_;
};

} // namespace varne
