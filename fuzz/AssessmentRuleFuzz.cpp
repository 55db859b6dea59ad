// Any text as a value and as a tolerance; its lines as an expectation (nominal, tolerance, min,
// max), the unit of a measured quantity and its value, checked against each other.

#include "FuzzSupport.h"
#include "assessment/CheckLine.h"
#include "assessment/Expectation.h"
#include "assessment/TextScan.h"
#include "assessment/Tolerance.h"
#include "assessment/Units.h"
#include "assessment/Value.h"
#include "base/Utf8.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace varne;
using namespace varne::assessment;

// A message may go to a terminal: UTF-8 without control characters.
bool printable(std::string_view text) {
    // An empty message also fails, so every error must say something.
    return !text.empty() && !TextProblem(text);
}

void checkValue(std::string_view text) {
    const auto value = ParseValue(text);
    if (!value) {
        VARNE_FUZZ_CHECK(printable(value.error()));
        return;
    }
    // A successful parse must carry no error text, a finite number, the input's trimmed text, and
    // a unit that is empty or known.
    VARNE_FUZZ_CHECK(value.error().empty());
    VARNE_FUZZ_CHECK(std::isfinite(value->number));
    VARNE_FUZZ_CHECK(value->text == TrimBlanks(text));
    VARNE_FUZZ_CHECK(value->unit.empty() || KnownUnit(value->unit));
    // Parsing the value's own text again must give the same text, unit and number.
    const auto again = ParseValue(value->text);
    VARNE_FUZZ_CHECK(again && again->text == value->text && again->unit == value->unit);
    VARNE_FUZZ_CHECK(again->number == value->number);
}

void checkTolerance(std::string_view text) {
    const auto tolerance = ParseTolerance(text);
    if (!tolerance) {
        VARNE_FUZZ_CHECK(printable(tolerance.error()));
        return;
    }
    VARNE_FUZZ_CHECK(tolerance->text == TrimBlanks(text));
    // A tolerance has at least one part, percent or absolute. Each part must be finite and not
    // negative; signbit rejects -0 as well.
    VARNE_FUZZ_CHECK(tolerance->percent || tolerance->absolute);
    if (tolerance->percent) {
        VARNE_FUZZ_CHECK(std::isfinite(*tolerance->percent) && !std::signbit(*tolerance->percent));
    }
    if (tolerance->absolute) {
        const double a = tolerance->absolute->number;
        VARNE_FUZZ_CHECK(std::isfinite(a) && !std::signbit(a));
        VARNE_FUZZ_CHECK(tolerance->absolute->unit.empty() || KnownUnit(tolerance->absolute->unit));
    }
    const auto again = ParseTolerance(tolerance->text);
    // The reparse is compared on its text and percent only.
    VARNE_FUZZ_CHECK(again && again->text == tolerance->text &&
                     again->percent == tolerance->percent);
}

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    // At most five lines are split off, and everything after the fifth newline stays together as a
    // sixth. For example, "a\nb" gives {"a", "b"}.
    while (lines.size() < 5) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            return lines;
        }
        text.remove_prefix(end + 1);
    }
    lines.push_back(text); // the measured value: the rest
    return lines;
}

std::optional<std::string> field(const std::vector<std::string_view>& lines, std::size_t i) {
    // An empty line counts as absent, so the expectation gets nullopt rather than empty text.
    if (i >= lines.size() || lines[i].empty()) {
        return std::nullopt;
    }
    return std::string(lines[i]);
}

void checkAssessment(std::string_view text) {
    const std::vector<std::string_view> lines = linesOf(text);
    const auto e = MakeExpectation(
        {"Kind", "Q", field(lines, 0), field(lines, 1), field(lines, 2), field(lines, 3)});
    if (!e) {
        VARNE_FUZZ_CHECK(printable(e.error()));
        return;
    }
    VARNE_FUZZ_CHECK(IsValidUtf8(RuleText(*e)));
    // Rebuilding an expectation from its own text must give the same rule text.
    const auto again = MakeExpectation(TextOf(*e));
    VARNE_FUZZ_CHECK(again && RuleText(*again) == RuleText(*e));

    // Any double, NaN and infinities too, as the record may hold them.
    double measured = 1;
    if (lines.size() > 5) {
        // from_chars leaves measured at 1 when the sixth line does not start with a number. It
        // also accepts "nan" and "inf".
        std::from_chars(lines[5].data(), lines[5].data() + lines[5].size(), measured);
    }
    const std::vector<Quantity> quantities{
        Quantity{"Q", measured, lines.size() > 4 ? ValidUtf8(lines[4]) : "A"}};
    const Check check = AssessQuantity(*e, quantities);

    // Only a pass has an empty reason, so every other verdict must give one.
    VARNE_FUZZ_CHECK((check.verdict == Verdict::Pass) == check.reason.empty());
    for (const auto& number : {check.measured, check.nominal, check.tolerance, check.low,
                               check.high, check.min, check.max}) {
        VARNE_FUZZ_CHECK(!number || std::isfinite(*number));
    }
    if (check.verdict != Verdict::NotAssessed) {
        // An assessed check must report exactly the measured value it was given.
        VARNE_FUZZ_CHECK(check.measured && *check.measured == measured);
    }
    if (check.tolerance) {
        VARNE_FUZZ_CHECK(*check.tolerance >= 0 && check.low && check.high &&
                         *check.low <= *check.high);
    }
    if (check.verdict == Verdict::Pass && check.low && check.high) {
        // Inside the band, give or take the slack at its limits.
        const double width = std::fabs(*check.low) + std::fabs(*check.high);
        VARNE_FUZZ_CHECK(measured >= *check.low - width * 1e-6 &&
                         measured <= *check.high + width * 1e-6);
    }
    const std::string line = CheckLine(check);
    // The line must start with the quantity's name and contain the verdict's text.
    VARNE_FUZZ_CHECK(IsValidUtf8(line) && line.rfind("Q", 0) == 0);
    VARNE_FUZZ_CHECK(line.find(std::string(VerdictText(check.verdict))) != std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Every input goes through all three checks.
    checkValue(text);
    checkTolerance(text);
    checkAssessment(text);
    return 0;
}
