/*
 * Writes a check as one line: the quantity and its measured value, then the rule, as converted
 * numbers or, where nothing converted, as the texts given, then the verdict and reason. Every
 * number uses the decimals CheckDecimals gives the whole check.
 */
#include "assessment/CheckLine.h"

#include "assessment/CheckNumbers.h"

#include <cmath>

namespace varne::assessment {

namespace {

// "+0.2 %", "-5.0 %", "0.0 %"; in the quantity's unit when the nominal is 0.
std::string deviation(const Check& check, int decimals) {
    const double m = *check.measured;
    const double n = *check.nominal;
    const bool relative = n != 0;
    // Measured 1.002 against nominal 1.000 gives 0.2, written "+0.2 %".
    const double off = relative ? (m - n) / std::fabs(n) * 100.0 : m - n;
    // A deviation too large for a double is left out of the line.
    if (!std::isfinite(off)) {
        return {};
    }
    std::string text = FormatNumber(off, relative ? 1 : decimals);
    // A plus sign goes only on a non-zero positive text, so "0.0" stays without a sign.
    if (text.front() != '-' && text.find_first_not_of("0.") != std::string::npos) {
        text.insert(0, "+");
    }
    return relative ? text + " %" : WithUnit(text, check.unit);
}

std::string computedRule(const Check& check, int decimals) {
    std::string text;
    const auto part = [&text](const std::string& words) {
        if (!words.empty()) {
            text += (text.empty() ? "" : ", ") + words;
        }
    };
    if (check.nominal && check.tolerance) {
        part("nominal " + FormatAmount(*check.nominal, decimals, check.unit) + " \u00B1 " +
             FormatAmount(*check.tolerance, decimals, check.unit));
        // The deviation needs a measured value; without one only the limits are written.
        if (check.measured) {
            part(deviation(check, decimals));
        }
    }
    if (check.min) {
        part("min " + FormatAmount(*check.min, decimals, check.unit));
    }
    if (check.max) {
        part("max " + FormatAmount(*check.max, decimals, check.unit));
    }
    return text;
}

} // namespace

std::string CheckLine(const Check& check) {
    const int decimals = CheckDecimals(check);
    std::string line = check.quantity;
    if (check.measured) {
        line += " " + WithUnit(MeasuredText(check, decimals), check.unit);
    }
    const bool converted = check.nominal || check.min || check.max;
    line += ": ";
    line += converted
                ? computedRule(check, decimals)
                : RuleText(check.nominalText, check.toleranceText, check.minText, check.maxText);
    line += ": ";
    line += VerdictText(check.verdict);
    if (!check.reason.empty()) {
        line += " (" + check.reason + ")";
    }
    return line;
}

} // namespace varne::assessment
