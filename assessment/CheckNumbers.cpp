#include "assessment/CheckNumbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace varne::assessment {

namespace {

constexpr int kLeastDecimals = 3;
constexpr int kMostDecimals = 9;
// From here on a double's digits before the point are more than it holds.
constexpr double kLargestFixed = 1e15;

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
        std::array<char, 32> shortest{};
        const auto [end, error] =
            std::to_chars(shortest.data(), shortest.data() + shortest.size(), value);
        if (error == std::errc{}) {
            return std::string(shortest.data(), end);
        }
    }
    // The largest double has 309 digits before the point.
    std::array<char, 400> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed,
                      std::clamp(decimals, 0, kMostDecimals));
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
