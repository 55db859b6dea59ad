/*
 * Text helpers shared by the exports: putting a report's multi-line text on one line, printing
 * numbers with the fewest digits that read back, and formatting notes. JoinReportLines trims only
 * space characters around each line, not tabs. ShortestNumber picks float or double digits by
 * whether the value survives a round trip through float.
 */
#include "export/ExportText.h"

#include "export/ExportedRecord.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace varne {

namespace {

std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    // A non-blank character exists here, so find_last_not_of finds one. For example, "  ab  "
    // gives first 2 and last 3, so the length is 2.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

template <typename Number> std::string shortest(Number value) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // The buffer is large enough for any shortest double. If to_chars reports an error anyway, the
    // text falls back to "0".
    return error == std::errc{} ? std::string(buffer.data(), end) : std::string("0");
}

} // namespace

std::string JoinReportLines(std::string_view text, std::string_view separator) {
    std::string out;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimBlanks(text.substr(0, end));
        if (!line.empty()) {
            if (!out.empty()) {
                out += separator;
            }
            out += line;
        }
        // The last line has no newline after it, so it ends the loop. A trailing newline leaves
        // text empty, which also ends it.
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return out;
}

std::string ShortestNumber(double value) {
    if (std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max()) {
        const auto single = static_cast<float>(value);
        // A float 1.002f widened to a double reads 1.00199997...; it casts back to the same float,
        // so it prints as "1.002". The fabs bound above keeps the cast within float range.
        if (static_cast<double>(single) == value) {
            return shortest(single);
        }
    }
    return shortest(value);
}

std::string NoteLine(const ExportedNote& note) {
    return note.time + " " + note.user + ": " + note.text;
}

std::string JoinedNotes(std::span<const ExportedNote> notes, std::string_view separator) {
    std::string out;
    for (const ExportedNote& note : notes) {
        if (!out.empty()) {
            out += separator;
        }
        out += NoteLine(note);
    }
    return out;
}

} // namespace varne
