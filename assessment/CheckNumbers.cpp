#include "assessment/CheckNumbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace varne::assessment {

namespace {

constexpr int kLeastDecimals = 3;
constexpr int kMostDecimals = 9;
// From here on a double's digits before the point are more than it holds.
constexpr double kLargestFixed = 1e15;
// A failed measured value is written with at most this many decimals before its shortest form.
constexpr int kMostFailedDecimals = 17;

// The fewest decimals, from three on, that show two significant digits of the value: 0.05 ->
// 3 ("0.050"), 0.001 -> 4 ("0.0010"), 0.0005 -> 5 ("0.00050").
int decimalsFor(double value) {
    const double magnitude = std::fabs(value);
    if (!std::isfinite(magnitude) || magnitude == 0) {
        return kLeastDecimals;
    }
    constexpr double kTwoDigits = 10.0 * (1.0 - 1e-9);
    int decimals = kLeastDecimals;
    while (decimals < kMostDecimals && magnitude * std::pow(10.0, decimals) < kTwoDigits) {
        ++decimals;
    }
    return decimals;
}

// The shortest text that reads back to the value, with an exponent where that is shorter.
std::string shortestText(double value) {
    std::array<char, 32> shortest{};
    const auto [end, error] =
        std::to_chars(shortest.data(), shortest.data() + shortest.size(), value);
    return error == std::errc{} ? std::string(shortest.data(), end) : std::string("?");
}

// The value with that many decimals; never "-0.000".
std::string fixedText(double value, int decimals) {
    // The largest double has 309 digits before the point.
    std::array<char, 400> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, decimals);
    if (error != std::errc{}) {
        return "?";
    }
    std::string text(buffer.data(), end);
    if (!text.empty() && text.front() == '-' &&
        text.find_first_not_of("0.", 1) == std::string::npos) {
        text.erase(0, 1);
    }
    return text;
}

std::optional<double> readBack(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() ? std::optional(value)
                                                                    : std::nullopt;
}

// A limit a measured value failed, and on which side of it the value lies.
struct Bound {
    double limit = 0;
    bool above = false;
    bool beyond(double value, double l) const { return above ? value > l : value < l; }
};

// The limits the measured value fails as the check applies them (with their slack); those it
// lies beyond at all where none is failed so (a check kept by an earlier rule of slack).
std::vector<Bound> failedBounds(const Check& check) {
    const double m = *check.measured;
    const std::pair<const std::optional<double>*, bool> limits[] = {
        {&check.low, false}, {&check.high, true}, {&check.min, false}, {&check.max, true}};
    std::vector<Bound> bounds;
    for (const auto& [limit, above] : limits) {
        if (*limit && (above ? m > HighestMeeting(**limit) : m < LowestMeeting(**limit))) {
            bounds.push_back({**limit, above});
        }
    }
    if (bounds.empty()) {
        for (const auto& [limit, above] : limits) {
            if (*limit && (above ? m > **limit : m < **limit)) {
                bounds.push_back({**limit, above});
            }
        }
    }
    return bounds;
}

} // namespace

int CheckDecimals(const Check& check) {
    int decimals = kLeastDecimals;
    for (const auto& number :
         {check.measured, check.nominal, check.tolerance, check.min, check.max}) {
        if (number) {
            decimals = std::max(decimals, decimalsFor(*number));
        }
    }
    return decimals;
}

std::string FormatNumber(double value, int decimals) {
    // A number too large for its digits to mean anything takes the shortest form that reads
    // back to it: "1e+304", not 305 digits.
    if (std::isfinite(value) && std::fabs(value) >= kLargestFixed) {
        return shortestText(value);
    }
    return fixedText(value, std::clamp(decimals, 0, kMostDecimals));
}

std::string MeasuredText(const Check& check, int decimals) {
    const double m = *check.measured;
    std::string text = FormatNumber(m, decimals);
    if (check.verdict != Verdict::Fail || !std::isfinite(m) || std::fabs(m) >= kLargestFixed) {
        return text;
    }
    const std::vector<Bound> bounds = failedBounds(check);
    const auto showsFailure = [&](const std::string& written) {
        const auto shown = readBack(written);
        if (!shown) {
            return false;
        }
        return std::all_of(bounds.begin(), bounds.end(), [&](const Bound& b) {
            const auto limitAsWritten = readBack(FormatNumber(b.limit, decimals));
            if (!b.beyond(*shown, b.limit)) {
                return false;
            }
            // Beyond the limit as written too where the value is; else at least not equal to it
            // (a limit written rounded away from the value).
            return !limitAsWritten ||
                   (b.beyond(m, *limitAsWritten) ? b.beyond(*shown, *limitAsWritten)
                                                 : *shown != *limitAsWritten);
        });
    };
    if (bounds.empty() || showsFailure(text)) {
        return text;
    }
    for (int more = std::max(decimals, 0) + 1; more <= kMostFailedDecimals; ++more) {
        text = fixedText(m, more);
        if (showsFailure(text)) {
            return text;
        }
    }
    return shortestText(m); // reads back to the value itself, which lies beyond every limit
}

std::string WithUnit(std::string number, std::string_view unit) {
    if (unit.empty()) {
        return number;
    }
    if (unit != "\u00B0") {
        number += ' ';
    }
    return number + std::string(unit);
}

std::string FormatAmount(double value, int decimals, std::string_view unit) {
    return WithUnit(FormatNumber(value, decimals), unit);
}

} // namespace varne::assessment
