#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace varne {

struct ExportedNote;

// The lines of a report text on one line: each line without its surrounding blanks, empty lines
// left out, the rest joined by `separator`.
std::string JoinReportLines(std::string_view text, std::string_view separator);

// A number in the C conventions with as few digits as read back to the same value: a value
// that a single-precision number holds exactly with the digits of that float ("1.002", not
// "1.00199997..."), other values with those of the double. Only for finite values.
std::string ShortestNumber(double value);

// A note on one line: "2026-12-02T10:00:00Z alice: Relay replaced after this test".
std::string NoteLine(const ExportedNote& note);
// The notes' lines joined by `separator`.
std::string JoinedNotes(std::span<const ExportedNote> notes, std::string_view separator);

} // namespace varne
