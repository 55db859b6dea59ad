/*
 * Converts a double to int, returning a limit or 0 wherever a plain cast would be undefined.
 */
#include "report/image/SaturatingCast.h"

#include <cmath>
#include <limits>

namespace varne {

static_assert(std::numeric_limits<int>::digits == 31, "the limits below assume a 32-bit int");

int truncateToInt(double value) {
    // The bounds are exclusive: 2147483647.9 still casts, truncating to INT_MAX, and -2147483648.9
    // casts to INT_MIN.
    constexpr double kAboveMax = 2147483648.0;  // INT_MAX + 1
    constexpr double kBelowMin = -2147483649.0; // INT_MIN - 1
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= kAboveMax) {
        return std::numeric_limits<int>::max();
    }
    if (value <= kBelowMin) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

} // namespace varne
