/*
 * Looks up display names and units for tester codes, falling back to "Unknown (code)" so an
 * unexpected code still shows in the report.
 */
#include "report/image/TestCatalogue.h"

#include <optional>

namespace varne {

namespace {

std::string unknownName(int code) {
    return "Unknown (" + std::to_string(code) + ")";
}

// Maps codes 15..25 to table indexes 0..10, so 17 becomes 2; any other code gives nullopt. The
// name and unit lookups share this range check.
std::optional<std::size_t> autoTestChannelIndex(int code) {
    if (code < kFirstAutoTestChannel ||
        code >= kFirstAutoTestChannel + static_cast<int>(AutoTestChannelNames.size())) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(code - kFirstAutoTestChannel);
}

} // namespace

std::string catalogueName(std::span<const std::string_view> table, int code) {
    // The sign test comes before the cast, so a negative code cannot wrap into a large
    // valid-looking index.
    if (code >= 0 && static_cast<std::size_t>(code) < table.size()) {
        return std::string(table[static_cast<std::size_t>(code)]);
    }
    return unknownName(code);
}

std::string autoTestChannelName(int code) {
    const auto index = autoTestChannelIndex(code);
    return index ? std::string(AutoTestChannelNames[*index]) : unknownName(code);
}

std::string_view autoTestChannelUnit(int code) {
    const auto index = autoTestChannelIndex(code);
    return index ? AutoTestChannelUnits[*index] : std::string_view{};
}

} // namespace varne
