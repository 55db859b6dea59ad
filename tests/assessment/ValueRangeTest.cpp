/*
 * Checks ParseValueRange, which splits a QUANTITY=LOW..HIGH selection into a quantity, optional
 * ends and a unit. It also checks LowestInUnit and HighestInUnit, which turn a parsed end into a
 * number in a requested unit. Accepted selections are parsed and then converted, and each end is
 * compared with a tolerance and also by direction. Refused selections are matched by a fragment of
 * their error text, so the messages must keep that wording.
 */
#include "assessment/ValueRange.h"

#include <gtest/gtest.h>
#include <optional>

namespace varne::assessment {
namespace {

// Each case gives the raw selection and what should come back. The quantity keeps its spacing
// inside and its case as typed, but surrounding blanks go. In "4000mA..0.006kA" the unit kept is
// the one written first (mA), yet both ends still convert to 4 and 6 in A.
TEST(ParseValueRange, OpenEndsPrefixesAndTheQuantityAsTyped) {
    struct Case {
        const char* given;
        const char* quantity;
        std::optional<double> low; // in unit A (or the number as given, without a unit)
        std::optional<double> high;
        const char* unit;
    };
    const Case cases[] = {
        {"Pick up=4A..6A", "Pick up", 4, 6, "A"},
        {"  Pick up = 4 A .. 6 A  ", "Pick up", 4, 6, "A"},
        {"Pick up=..6A", "Pick up", std::nullopt, 6, "A"},
        {"Pick up=4A..", "Pick up", 4, std::nullopt, "A"},
        {"pick up=4000mA..0.006kA", "pick up", 4, 6, "mA"},
        {"Pick up=4..6A", "Pick up", 4, 6, "A"}, // the unit given once holds for both ends
        {"Pick up=4A..6", "Pick up", 4, 6, "A"},
        {"Pick up=.5..1.5", "Pick up", 0.5, 1.5, ""}, // numbers as the test gives them
        {"Pick up=-1A..1A", "Pick up", -1, 1, "A"},
        {"Pick up=5A..5A", "Pick up", 5, 5, "A"},
        {"a=b=1A..2A", "a=b", 1, 2, "A"}, // the last "=" ends the quantity
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const auto range = ParseValueRange(c.given);
        ASSERT_TRUE(range) << range.error();
        EXPECT_EQ(range->quantity, c.quantity);
        EXPECT_EQ(range->unit, c.unit);
        // An empty expected unit means the ends carry no unit, so they are converted to the empty
        // unit. Every other case is checked in A.
        const std::string unit = *c.unit ? "A" : "";
        // Whether each end is present is asserted before it is read. An open end such as "..6A"
        // leaves that optional empty, and dereferencing it would be undefined.
        ASSERT_EQ(range->low.has_value(), c.low.has_value());
        ASSERT_EQ(range->high.has_value(), c.high.has_value());
        if (c.low) {
            const auto low = LowestInUnit(*range->low, range->unit, unit);
            ASSERT_TRUE(low);
            EXPECT_NEAR(*low, *c.low, 1e-6);
            EXPECT_LE(*low, *c.low) << "an end is kept with its slack, never inside the range";
        }
        if (c.high) {
            const auto high = HighestInUnit(*range->high, range->unit, unit);
            ASSERT_TRUE(high);
            EXPECT_NEAR(*high, *c.high, 1e-6);
            // The upper end mirrors the lower end. It may lie above the written value by no more
            // than the tolerance, and never below it.
            EXPECT_GE(*high, *c.high);
        }
    }
}

// The float nearest 1.1 lies just above 1.1, and the float nearest 1.3 lies just below 1.3. A
// measurement stored as float would fall outside a range compared exactly in double, so the
// converted ends must reach past those floats.
TEST(ParseValueRange, AnEndTakesAMeasurementStoredInSinglePrecision) {
    const auto range = ParseValueRange("Pick up=1.1A..1.3A");
    ASSERT_TRUE(range) << range.error();
    EXPECT_LE(*LowestInUnit(*range->low, range->unit, "A"), static_cast<double>(1.1f));
    EXPECT_GE(*HighestInUnit(*range->high, range->unit, "A"), static_cast<double>(1.3f));
    // Converting to mA scales the end by 1000, so 1.3 A reads as about 1300.
    EXPECT_NEAR(*HighestInUnit(*range->high, range->unit, "mA"), 1300, 1e-5);
    EXPECT_FALSE(LowestInUnit(*range->low, range->unit, "s")) << "another base";
}

TEST(ParseValueRange, MalformedSelectionsAreRefusedWithTheirReason) {
    struct Case {
        const char* given;
        const char* reason;
    };
    // Only the first ".." splits the ends. In "4A..6A..8A" the upper end is the whole "6A..8A",
    // which then fails as a number, while "4A...6A" gets its own message. Since reasons are found
    // as substrings, the short fragments leave the rest of each message free.
    const Case cases[] = {
        {"", "has no \"=\""},
        {"Pick up 4A..6A", "has no \"=\" (QUANTITY=LOW..HIGH"},
        {"=4A..6A", "names no quantity"},
        {"  =4A..6A", "names no quantity"},
        {"Pick up=4A-6A", "has no \"..\" between its ends"},
        {"Pick up=5A", "has no \"..\""},
        {"Pick up=..", "gives neither end"},
        {"Pick up= .. ", "gives neither end"},
        {"Pick up=4X..6A", "the lower end \"4X\": unknown unit \"X\""},
        {"Pick up=4A..6Amp", "the upper end \"6Amp\": unknown unit \"Amp\""},
        {"Pick up=4a..6A", "unknown unit \"a\" (A?)"},
        {"Pick up=4m..6A", "\"m\" is a prefix without its unit"},
        {"Pick up=4,5A..6A", "a number takes a point as its decimal separator"},
        {"Pick up=nan..6A", "NaN and infinity"},
        {"Pick up=A..6A", "it does not begin with a number"},
        {"Pick up=4A..6s", "units that cannot be compared (A and s)"},
        {"Pick up=6A..4A", "the lower end of \"Pick up=6A..4A\" is above the upper end"},
        {"Pick up=7000mA..6A", "is above the upper end"},
        {"Pick up=4A...6A", "has three dots between its ends"},
        {"Pick up=4A..6A..8A", "the upper end \"6A..8A\""},
        {"Pick\x01up=4A..6A", "it has a control character"},
        {"Pick up=4A..6\xff", "it is not UTF-8 text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const auto range = ParseValueRange(c.given);
        ASSERT_FALSE(range);
        EXPECT_NE(range.error().find(c.reason), std::string::npos) << range.error();
    }
}

} // namespace
} // namespace varne::assessment
