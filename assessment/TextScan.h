#pragma once

#include "assessment/ParseResult.h"

#include <optional>
#include <string>
#include <string_view>

// The pieces the value, tolerance and expectation parsers share.
namespace varne::assessment {

// Without the blanks (spaces and tabs) around it.
std::string_view TrimBlanks(std::string_view text);

// Why a text cannot be kept as typed (a control character, bytes that are not UTF-8), or none.
std::optional<std::string> TextProblem(std::string_view text);

// The text without its blanks in double quotes, for a message: control characters and bytes
// that are not UTF-8 shown as U+FFFD, never passed on to a terminal.
std::string Quoted(std::string_view text);

// A number at the start of a text, and what follows it.
struct ScannedNumber {
    double number = 0;
    bool signed_negative = false; // written with a minus sign, -0 too
    std::string_view rest;
};

// An optional sign, digits with an optional decimal point, an optional exponent: "-3", "1e-3",
// ".5". Refuses NaN, infinity, a number out of the range of a double, and a text that does not
// begin with a number.
ParseResult<ScannedNumber> ScanNumber(std::string_view text);

// Why `unit` is not a unit a rule may be written in, or none when it is a known one.
std::optional<std::string> UnitProblem(std::string_view unit);

// Names compared whole, ASCII letters without regard to case.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

} // namespace varne::assessment
