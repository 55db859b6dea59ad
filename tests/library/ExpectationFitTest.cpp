// A rule is checked against the tests it is for before it is kept: a unit those tests never
// report its quantity in is refused, and a kind, a quantity or a band that can match nothing is
// kept with a warning.

#include "LibraryCommandTest.h"

#include <gtest/gtest.h>

namespace varne::test {
namespace {

// Adds nothing to LibraryCommandTest; the engine comes from the parameter given at instantiation.
class ExpectationFitTest : public LibraryCommandTest {};

// One expect command: asset is its first argument, rule the rest. exitCode is 1 for a refused rule
// and 0 for a kept one; told is a piece of standard error.
struct RuleCase {
    const char* name;
    const char* asset;
    QStringList rule;
    int exitCode;
    const char* told; // on standard error; empty: nothing
};

// The cases run in order against one library, so every rule a case keeps is still there for the
// cases after it and for the count at the end.
TEST_P(ExpectationFitTest, RefusesAUnitThatCannotFitAndWarnsOfRulesThatMatchNothing) {
    saveDownload("a.bin", 0, 10, 8); // Pick Up tests in A (even), CT tests (odd)
    ASSERT_EQ(varne("import", {"a.bin"}).exitCode, 0);
    ASSERT_EQ(varne("asset", {"add", "Plant/Relay"}).exitCode, 0);
    ASSERT_EQ(varne("asset", {"add", "Plant/CT"}).exitCode, 0);
    ASSERT_EQ(varne("asset", {"add", "Plant/Spare"}).exitCode, 0);
    // Only Plant/Relay and Plant/CT get tests; Plant/Spare stays empty, so its rules are checked
    // against the library's tests instead.
    ASSERT_EQ(varne("assign", {"Plant/Relay", "--kind", "pick up"}).exitCode, 0);
    ASSERT_EQ(varne("assign", {"Plant/CT", "--kind", "ct"}).exitCode, 0);

    // Units are judged by their base, not their spelling: 40000mA fits a quantity in A, while V or
    // ms on it, and V on a quantity without a unit, are refused.
    const std::vector<RuleCase> cases{
        {"a volt on a quantity in amperes",
         "Plant/Relay",
         {"--test-kind", "pick up", "--quantity", "Pick up", "--nominal", "1.0V", "--tolerance",
          "5%"},
         1,
         "the rule is in V, but the tests of kind \"pick up\" report Pick up in A"},
        {"a tolerance in another unit",
         "Plant/Relay",
         {"--test-kind", "pick up", "--quantity", "pick up", "--nominal", "1.0", "--tolerance",
          "30ms"},
         1,
         "the rule is in ms"},
        {"milliamperes fit amperes",
         "Plant/Relay",
         {"--test-kind", "pick up", "--quantity", "pick up", "--max", "40000mA"},
         0,
         ""},
        {"a number without a unit on a quantity without one",
         "Plant/CT",
         {"--test-kind", "ct", "--quantity", "ratio primary", "--min", "100"},
         0,
         ""},
        {"volts on a quantity without a unit",
         "Plant/CT",
         {"--test-kind", "ct", "--quantity", "ratio primary", "--min", "5V"},
         1,
         "report Ratio primary without a unit"},
        {"a kind no test of the asset has",
         "Plant/Relay",
         {"--test-kind", "pickup", "--quantity", "pick up", "--max", "4A"},
         0,
         "warning: no test of the asset has \"pickup\" in its heading yet"},
        {"a quantity the tests do not report",
         "Plant/Relay",
         {"--test-kind", "pick up", "--quantity", "Pickup", "--max", "4A"},
         0,
         "warning: the tests of kind \"pick up\" do not report \"Pickup\" (they report Pick up"},
        {"a band of width zero",
         "Plant/Relay",
         {"--test-kind", "pick up", "--quantity", "pick up", "--nominal", "0A", "--tolerance",
          "5%"},
         0,
         "warning: nominal 0A with a tolerance of 5% is a band of width zero"},
        {"an asset without tests asks the library",
         "Plant/Spare",
         {"--test-kind", "pick up", "--quantity", "pick up", "--min", "2V"},
         1,
         "report Pick up in A"},
        {"a kind the library does not have",
         "Plant/Spare",
         {"--test-kind", "distance", "--quantity", "Z1", "--max", "2ohm"},
         0,
         "warning: no test in the library has \"distance\" in its heading yet"},
    };
    // Counts the cases expected to exit 0: six of the ten, since four are refused.
    int kept = 0;
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult result = varne("expect", QStringList{c.asset} + c.rule);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.constData();
        // An empty told means standard error must be empty, not just free of some message.
        if (*c.told == '\0') {
            EXPECT_TRUE(result.err.isEmpty()) << result.err.constData();
        } else {
            EXPECT_TRUE(result.err.contains(c.told)) << result.err.constData();
        }
        kept += c.exitCode == 0 ? 1 : 0;
    }
    // Each kept rule is expected as one line of --list across the three assets, so the total must
    // equal kept: 6 here. A refused rule that was stored anyway would raise it.
    int listed = 0;
    for (const char* asset : {"Plant/Relay", "Plant/CT", "Plant/Spare"}) {
        listed += static_cast<int>(nonEmptyLines(varne("expect", {asset, "--list"}).out).size());
    }
    EXPECT_EQ(listed, kept) << "a refused rule is not kept";
}

// Runs every case once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Engines, ExpectationFitTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

} // namespace
} // namespace varne::test
