/*
 * Pins down the report number: ReportNumberText writes one tab-separated line per test
 * (fingerprint, verdict, then each check's fields), and ReportNumber is the first 12 hex digits of
 * that text's SHA-256. The assessment time and notes do not change the number, while a verdict, a
 * rule, a measured value, the tests' order or their count all do. assessedTests builds the fixture
 * anew on each call, so each change starts from the same two tests.
 */
#include "export/ReportNumber.h"

#include "base/Sha256.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace varne {
namespace {

using assessment::Verdict;

std::vector<ExportedRecord> assessedTests() {
    assessment::Check pickUp;
    pickUp.quantity = "Pick up";
    pickUp.unit = "A";
    // The expected text below prints this as 1.002, not with all of the double's digits.
    pickUp.measured = 1.0019999742507935; // 1.002 in single precision
    pickUp.nominal = 1.0;
    pickUp.nominalText = "1.0A";
    pickUp.toleranceText = "5%,0.03A";
    pickUp.verdict = Verdict::Pass;
    assessment::Check tripTime;
    tripTime.quantity = "Trip Time";
    tripTime.maxText = "40ms";
    // Its line shows "-" for the missing measured value, maxText in the seventh field and "not
    // assessed" as its verdict; the reason is not in the text.
    tripTime.reason = "the test has no Trip Time";

    std::vector<ExportedRecord> tests(2);
    tests[0].fingerprint = "aa11";
    tests[0].assessment = {Verdict::Pass, "2026-12-10T13:45:00Z", {pickUp, tripTime}};
    tests[1].fingerprint = "bb22";
    return tests;
}

TEST(ReportNumber, TheFirst12HexDigitsOfTheSha256OfTheTestsVerdictsAndRules) {
    std::vector<ExportedRecord> tests = assessedTests();
    const std::string text = ReportNumberText(tests);
    EXPECT_EQ(text, "aa11\tpass"
                    "\tPick up\tA\t1.002\t1.0A\t5%,0.03A\t\t\tpass"
                    "\tTrip Time\t\t-\t\t\t\t40ms\tnot assessed\n"
                    "bb22\tnot assessed\n");
    const std::string number = ReportNumber(tests);
    EXPECT_EQ(number,
              Sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
                  .substr(0, 12));

    tests[0].assessment.assessedAt = "2027-01-01T00:00:00Z";
    tests[1].notes.push_back({"2026-12-11T08:00:00Z", "bob", "checked"});
    EXPECT_EQ(ReportNumber(tests), number) << "neither the time of assessment nor a note counts";

    // A plain function pointer, so each captureless lambda below converts to it.
    struct Change {
        const char* what;
        void (*apply)(std::vector<ExportedRecord>&);
    };
    const Change changes[] = {
        {"a verdict", [](auto& t) { t[0].assessment.verdict = Verdict::Fail; }},
        {"a rule", [](auto& t) { t[0].assessment.checks[0].toleranceText = "4%"; }},
        {"a measured value", [](auto& t) { t[0].assessment.checks[0].measured = 1.003; }},
        {"the tests' order", [](auto& t) { std::swap(t[0], t[1]); }},
        {"a test left out", [](auto& t) { t.pop_back(); }},
    };
    for (const Change& change : changes) {
        std::vector<ExportedRecord> changed = assessedTests();
        change.apply(changed);
        EXPECT_NE(ReportNumber(changed), number) << change.what;
    }
}

} // namespace
} // namespace varne
