/*
 * Tests the parsing beneath the assessment: the unit table with its prefixes and conversions,
 * ParseValue for a number with an optional unit, ParseTolerance for a percentage, an absolute
 * amount or both, and MakeExpectation, which builds a rule from its texts and checks that the
 * texts agree. Every refusal carries a reason, and the tests match it as a substring, so a message
 * may add context such as the field that failed. Valid cases also check the text kept as typed,
 * since rules and check lines print those texts back.
 */
#include "assessment/Expectation.h"
#include "assessment/Tolerance.h"
#include "assessment/Units.h"
#include "assessment/Value.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace varne::assessment {
namespace {

using std::nullopt;

// Only the m and k prefixes combine with A, V, s, Hz and ohm. deg, °, % and C take no prefix. kΩ
// maps to base ohm. A bare prefix, words such as "min" or "mm", an uppercase M and a doubled
// prefix are all refused. The power is the exponent of ten, so mA gives -3.
TEST(Units, KnownUnitsWithTheirPrefixesAndNothingThatMerelyBeginsWithOne) {
    struct Case {
        const char* unit;
        const char* base; // nullptr: not a known unit
        int power;
    };
    const Case cases[] = {
        {"A", "A", 0},           {"mA", "A", -3},      {"kA", "A", 3},       {"V", "V", 0},
        {"kV", "V", 3},          {"s", "s", 0},        {"ms", "s", -3},      {"Hz", "Hz", 0},
        {"mHz", "Hz", -3},       {"ohm", "ohm", 0},    {"mohm", "ohm", -3},  {"k\u03A9", "ohm", 3},
        {"deg", "deg", 0},       {"\u00B0", "deg", 0}, {"%", "%", 0},        {"C", "C", 0},
        {"m", nullptr, 0},       {"k", nullptr, 0},    {"", nullptr, 0},     {"mm", nullptr, 0},
        {"min", nullptr, 0},     {"mC", nullptr, 0},   {"kdeg", nullptr, 0}, {"m%", nullptr, 0},
        {"m\u00B0", nullptr, 0}, {"a", nullptr, 0},    {"MA", nullptr, 0},   {"mmA", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        const auto known = KnownUnit(c.unit);
        // ASSERT stops the case before known is dereferenced when it is empty.
        ASSERT_EQ(known.has_value(), c.base != nullptr);
        if (known) {
            EXPECT_EQ(known->base, c.base);
            EXPECT_EQ(known->powerOfTen, c.power);
        }
    }
}

// Conversion scales by ten to the difference of the powers. kA (3) to mA (-3) is 10^6, so 2
// becomes 2e6. Identical texts convert to themselves even when the unit is unknown or empty. mohm
// and mΩ share base and power. A unitless value and a unit, or units of different bases, give
// nullopt.
TEST(Units, ConversionBothWaysAndOnlyBetweenUnitsOfOneBase) {
    struct Case {
        double value;
        const char* from;
        const char* to;
        std::optional<double> converted;
    };
    const Case cases[] = {
        {40, "ms", "s", 0.04},
        {0.04, "s", "ms", 40},
        {1, "A", "mA", 1000},
        {1000, "mA", "A", 1},
        {2, "kA", "mA", 2e6},
        {20.15, "mA", "kA", 20.15e-6},
        {312.4, "mohm", "m\u03A9", 312.4},
        {1, "deg", "\u00B0", 1},
        {5, "m", "m", 5},
        {5, "", "", 5},
        {5, "C", "C", 5},
        {1, "", "A", nullopt},
        {1, "A", "", nullopt},
        {1, "A", "V", nullopt},
        {1, "s", "C", nullopt},
        {1, "m", "mm", nullopt},
        {1, "%", "", nullopt},
        {1, "Hz", "s", nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.from << " -> " << c.to);
        EXPECT_EQ(ConvertUnit(c.value, c.from, c.to), c.converted);
    }
}

// Only surrounding whitespace is trimmed from the kept text. A space may separate the number from
// the unit. Signs, a leading or trailing point and exponents in either case are accepted, and the
// unit is kept as typed.
TEST(ParseValue, NumbersWithAnOptionalUnitAsTyped) {
    struct Case {
        const char* given;
        const char* text;
        double number;
        const char* unit;
    };
    const Case cases[] = {
        {"1.0A", "1.0A", 1.0, "A"},
        {"40ms", "40ms", 40, "ms"},
        {"0.95", "0.95", 0.95, ""},
        {"-3V", "-3V", -3, "V"},
        {"1e-3A", "1e-3A", 1e-3, "A"},
        {"1E+3 V", "1E+3 V", 1000, "V"},
        {"40 ms", "40 ms", 40, "ms"},
        {" \t1.0 A  ", "1.0 A", 1.0, "A"},
        {".5s", ".5s", 0.5, "s"},
        {"5.", "5.", 5, ""},
        {"+2kV", "+2kV", 2, "kV"},
        {"15%", "15%", 15, "%"},
        {"9.8\u00B0", "9.8\u00B0", 9.8, "\u00B0"},
        {"312mohm", "312mohm", 312, "mohm"},
        {"5 m\u03A9", "5 m\u03A9", 5, "m\u03A9"},
        {"12C", "12C", 12, "C"},
        {"0.000001s", "0.000001s", 1e-6, "s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const auto value = ParseValue(c.given);
        ASSERT_TRUE(value) << value.error();
        EXPECT_EQ(value->text, c.text);
        EXPECT_EQ(value->number, c.number);
        EXPECT_EQ(value->unit, c.unit);
        // The result reports an empty error string even on success.
        EXPECT_TRUE(value.error().empty());
    }
}

// "1..2" reads 1. and leaves ".2" as a unit, and "0x10" reads 0 and leaves "x10". Hints such as
// "(A?)" and "(mA?)" suggest the known unit that differs only in case. A lone prefix gets its own
// message, and a byte that is not valid UTF-8 is refused.
TEST(ParseValue, MalformedValuesAreRefusedWithTheirReason) {
    struct Case {
        const char* given;
        const char* reason;
    };
    const Case cases[] = {
        {"", "no number is given"},
        {"   ", "no number is given"},
        {"A", "it does not begin with a number"},
        {"- 5", "it does not begin with a number"},
        {".", "it does not begin with a number"},
        {"nan", "NaN and infinity are not numbers a rule takes"},
        {"-inf", "NaN and infinity are not numbers a rule takes"},
        {"InfinityA", "NaN and infinity are not numbers a rule takes"},
        {"1e999", "the number is out of range"},
        {"-1e-999V", "the number is out of range"},
        {"1,5A", "a number takes a point as its decimal separator (1.5A)"},
        {"1.0 A B", "unexpected text after the number: \"A B\""},
        {"1.0A,", "unexpected text after the number: \"A,\""},
        {"40m", "\"m\" is a prefix without its unit (such as mA, mV, ms)"},
        {"2 k", "\"k\" is a prefix without its unit (such as kA, kV, ks)"},
        {"1.0a", "unknown unit \"a\" (A?)"},
        {"20MA", "unknown unit \"MA\" (mA?)"},
        {"1.0Amp", "unknown unit \"Amp\"; the units are A, V, s, Hz and ohm"},
        {"1.0\u00B5A", "unknown unit \"\u00B5A\""},
        {"5kC", "unknown unit \"kC\""},
        {"1..2", "unknown unit \".2\""},
        {"0x10", "unknown unit \"x10\""},
        {"1.0\x01"
         "A",
         "it has a control character"},
        {"1.0\x1b[31mA", "it has a control character"},
        {"1.0\xff", "it is not UTF-8 text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const auto value = ParseValue(c.given);
        ASSERT_FALSE(value);
        EXPECT_NE(value.error().find(c.reason), std::string::npos) << value.error();
    }
}

// A percentage alone has no absolute part. A plain number is an absolute amount without a unit.
// Both parts are written as the percentage, a comma and then the amount. Zero and percentages
// above 100 are accepted.
TEST(ParseTolerance, PercentageAbsoluteOrBoth) {
    struct Case {
        const char* given;
        const char* text;
        std::optional<double> percent;
        std::optional<double> amount;
        const char* unit;
    };
    const Case cases[] = {
        {"5%", "5%", 5, nullopt, ""},
        {"0.04s", "0.04s", nullopt, 0.04, "s"},
        {"30ms", "30ms", nullopt, 30, "ms"},
        {"2", "2", nullopt, 2, ""},
        {"5%,30ms", "5%,30ms", 5, 30, "ms"},
        {" 5 % , 30 ms ", "5 % , 30 ms", 5, 30, "ms"},
        {"+1.5%,0.03A", "+1.5%,0.03A", 1.5, 0.03, "A"},
        {"0%", "0%", 0, nullopt, ""},
        {"0", "0", nullopt, 0, ""},
        {"150%", "150%", 150, nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const auto tolerance = ParseTolerance(c.given);
        ASSERT_TRUE(tolerance) << tolerance.error();
        EXPECT_EQ(tolerance->text, c.text);
        EXPECT_EQ(tolerance->percent, c.percent);
        // ASSERT keeps absolute from being dereferenced when it is empty.
        ASSERT_EQ(tolerance->absolute.has_value(), c.amount.has_value());
        if (c.amount) {
            EXPECT_EQ(tolerance->absolute->number, *c.amount);
            EXPECT_EQ(tolerance->absolute->unit, c.unit);
        }
    }
}

// Negative values are refused, including -0. A percentage with a unit or a second % is refused.
// Two parts must be a percentage followed by an absolute amount, so a decimal comma such as
// "0,05s" reads as two parts and is refused with that message. An empty part reports the value
// parser's own reason.
TEST(ParseTolerance, MalformedTolerancesAreRefusedWithTheirReason) {
    constexpr const char* kTwoParts = "a tolerance of two parts is a percentage, a comma and an "
                                      "absolute amount (5%,30ms)";
    struct Case {
        const char* given;
        const char* reason;
    };
    const Case cases[] = {
        {"", "no tolerance is given"},
        {" ", "no tolerance is given"},
        {"-5%", "a tolerance is never negative"},
        {"-0.04s", "a tolerance is never negative"},
        {"-0", "a tolerance is never negative"},
        {"5%,-30ms", "a tolerance is never negative"},
        {"5%A", "a percentage takes no unit"},
        {"5 % ms", "a percentage takes no unit"},
        {"5%%", "a percentage takes no unit"},
        {"5%,5%", kTwoParts},
        {"30ms,0.04s", kTwoParts},
        {"30ms,5%", kTwoParts},
        {"5,5%", kTwoParts},
        {"0,05s", kTwoParts},
        {"5%,30ms,1", kTwoParts},
        {"5%,", "no number is given"},
        {",30ms", "no number is given"},
        {"nan%", "NaN and infinity are not numbers a rule takes"},
        {"5%,inf", "NaN and infinity are not numbers a rule takes"},
        {"1e999%", "the number is out of range"},
        {"30m", "\"m\" is a prefix without its unit"},
        {"30 mS", "unknown unit \"mS\" (ms?)"},
        {"5%\n", "it has a control character"},
        {"\xc3(", "it is not UTF-8 text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const auto tolerance = ParseTolerance(c.given);
        ASSERT_FALSE(tolerance);
        EXPECT_NE(tolerance.error().find(c.reason), std::string::npos) << tolerance.error();
    }
}

// The names are trimmed, including a tab, but the value texts keep their inner spaces. TextOf
// returns the texts, and building a rule from them again yields the same RuleText. RuleText leaves
// out absent parts, as "max 300ms" shows.
TEST(MakeExpectation, TheRuleKeepsItsTextsAndItsNamesTrimmed) {
    const auto e =
        MakeExpectation({" Pick Up AC-I1 ", " Pick up\t", "1.0A", "5%,0.03A", "0.9 A", "1100mA"});
    ASSERT_TRUE(e) << e.error();
    EXPECT_EQ(e->testKind, "Pick Up AC-I1");
    EXPECT_EQ(e->quantity, "Pick up");
    EXPECT_EQ(RuleText(*e), "nominal 1.0A \u00B1 5%,0.03A, min 0.9 A, max 1100mA");

    const ExpectationText text = TextOf(*e);
    EXPECT_EQ(text.nominal, "1.0A");
    EXPECT_EQ(text.tolerance, "5%,0.03A");
    EXPECT_EQ(text.min, "0.9 A");
    EXPECT_EQ(text.max, "1100mA");
    const auto again = MakeExpectation(text);
    ASSERT_TRUE(again);
    EXPECT_EQ(RuleText(*again), RuleText(*e));

    const auto onlyMax =
        MakeExpectation({"Trip Time", "Trip Time", nullopt, nullopt, nullopt, "300ms"});
    ASSERT_TRUE(onlyMax) << onlyMax.error();
    EXPECT_EQ(RuleText(*onlyMax), "max 300ms");
    EXPECT_FALSE(TextOf(*onlyMax).nominal);
}

// A nominal and a tolerance must come together, and a rule needs at least one bound. All units
// must share one base. Min and max are compared after conversion, so 1100mA is above 1A. Field
// errors name the field and quote its text, with a control character shown as U+FFFD.
TEST(MakeExpectation, IncompleteOrContradictoryRulesAreRefused) {
    struct Case {
        ExpectationText text;
        const char* reason;
    };
    const Case cases[] = {
        {{"", "Pick up", "1A", "5%", nullopt, nullopt}, "the test kind is empty"},
        {{"Pick", " \t", "1A", "5%", nullopt, nullopt}, "the quantity is empty"},
        {{"Pick", "Pick\x1b[2Jup", "1A", "5%", nullopt, nullopt},
         "the quantity: it has a control character"},
        {{"Pick\xfe", "Pick up", "1A", "5%", nullopt, nullopt},
         "the test kind: it is not UTF-8 text"},
        {{"Pick", "Pick up", "1A", nullopt, nullopt, nullopt}, "a nominal needs a tolerance"},
        {{"Pick", "Pick up", nullopt, "5%", "1A", nullopt}, "a tolerance needs a nominal"},
        {{"Pick", "Pick up", nullopt, nullopt, nullopt, nullopt},
         "the rule needs a nominal with its tolerance, a min or a max"},
        {{"Pick", "Pick up", "1.0A", "30ms", nullopt, nullopt},
         "the rule mixes units that cannot be compared: 1.0A and 30ms"},
        {{"Pick", "Pick up", "1.0A", "5%", "0.9V", nullopt},
         "the rule mixes units that cannot be compared: 1.0A and 0.9V"},
        {{"Pick", "Pick up", nullopt, nullopt, "1.1A", "0.9A"}, "min 1.1A is above max 0.9A"},
        {{"Pick", "Pick up", nullopt, nullopt, "1100mA", "1A"}, "min 1100mA is above max 1A"},
        {{"Pick", "Ratio", nullopt, nullopt, "0.96", "0.95"}, "min 0.96 is above max 0.95"},
        {{"Pick", "Pick up", "1,0A", "5%", nullopt, nullopt},
         "nominal \"1,0A\": a number takes a point as its decimal separator (1.0A)"},
        {{"Pick", "Pick up", nullopt, nullopt, "\x1b[31m1A", nullopt},
         "min \"\uFFFD[31m1A\": it has a control character"},
        {{"Pick", "Pick up", nullopt, nullopt, nullopt, "1q"}, "max \"1q\": unknown unit \"q\""},
        {{"Pick", "Pick up", "1A", "-5%", nullopt, nullopt},
         "tolerance \"-5%\": a tolerance is never negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const auto e = MakeExpectation(c.text);
        ASSERT_FALSE(e);
        EXPECT_NE(e.error().find(c.reason), std::string::npos) << e.error();
    }
    // A value without a unit takes the quantity's, which the rule does not know yet.
    EXPECT_TRUE(MakeExpectation({"Pick", "Pick up", nullopt, nullopt, "1100", "1A"}));
    // A min equal to the max, here 1 A written as 1000mA, is accepted.
    EXPECT_TRUE(MakeExpectation({"Pick", "Pick up", nullopt, nullopt, "1A", "1000mA"}));
}

} // namespace
} // namespace varne::assessment
