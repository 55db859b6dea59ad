/*
 * Checks, prints and parses a tester's local time in the fixed ISO shape
 * year-month-dayThour:minute:second. Parsing first matches the separators of that shape, then
 * reads each digit field, and only then applies the same calendar check as IsRealTestTime, so
 * parsed text and structures accept the same times.
 */
#include "report/model/TestTimeText.h"

#include "report/image/PrintfFormat.h"

#include <cstddef>

namespace varne {

namespace {

bool isLeapYear(int year) {
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1..12 to index kDays; IsRealTestTime tests the month before the day, and
    // && stops before a bad month reaches this call.
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// The decimal number of `width` digits at `at`, or -1.
int digitsAt(std::string_view text, std::size_t at, std::size_t width) {
    int value = 0;
    for (std::size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

bool IsRealTestTime(const TestTime& t) {
    return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= daysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
           t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

std::string IsoTestTime(const TestTime& t) {
    // The field widths match kShape, so any time that passes IsRealTestTime prints as 19
    // characters and parses back; year 5 prints as "0005".
    return formatPrintf("%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                        t.second);
}

std::optional<TestTime> ParseIsoTestTime(std::string_view text) {
    constexpr std::string_view kShape = "0000-00-00T00:00:00";
    if (text.size() != kShape.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        // Only the separators are checked here; positions marked '0' accept any character and are
        // left to digitsAt.
        if (kShape[i] != '0' && text[i] != kShape[i]) {
            return std::nullopt;
        }
    }
    // A non-digit in a field gives -1 for it, and every range in IsRealTestTime rejects -1, so
    // "2024-0x-01T00:00:00" yields nothing.
    const TestTime t{digitsAt(text, 0, 4),  digitsAt(text, 5, 2),  digitsAt(text, 8, 2),
                     digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2)};
    return IsRealTestTime(t) ? std::optional<TestTime>(t) : std::nullopt;
}

} // namespace varne
