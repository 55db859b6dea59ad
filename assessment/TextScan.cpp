/*
 * Supplies the text handling that the value, tolerance and range parsers build on: trimming spaces
 * and tabs, refusing control bytes and non-UTF-8 text, quoting a text into a message, scanning a
 * leading number, and explaining an unknown unit. A parser trims first, asks TextProblem, then
 * calls ScanNumber and hands what follows the number to the unit checks. Letter case is folded
 * only for ASCII, so other bytes always compare exactly.
 */
#include "assessment/TextScan.h"

#include "assessment/Units.h"
#include "base/Utf8.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace varne::assessment {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A prefix test that ignores case, so "NaN", "Inf" and "infinity" are all caught by the words
// "nan" and "inf".
bool startsWithWord(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && EqualIgnoringCase(text.substr(0, word.size()), word);
}

// The known unit that the text spells with other letter cases ("ma" for "mA"), or empty.
std::string_view unitInOtherCase(std::string_view unit) {
    // Reached only after KnownUnit has refused a text, so an exact spelling never gets here; "ma"
    // matches "mA", and the first match in this order wins.
    static constexpr std::string_view kSpellings[] = {"A",   "mA",   "kA",   "V",  "mV",  "kV",
                                                      "s",   "ms",   "ks",   "Hz", "mHz", "kHz",
                                                      "ohm", "mohm", "kohm", "deg"};
    for (const std::string_view spelling : kSpellings) {
        if (EqualIgnoringCase(spelling, unit)) {
            return spelling;
        }
    }
    return {};
}

} // namespace

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<std::string> TextProblem(std::string_view text) {
    // Every byte below 0x20, the tab among them, and DEL count as control characters; this runs
    // before the UTF-8 check, so a text with both faults is reported for its control character.
    const bool control = std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    if (control) {
        return "it has a control character";
    }
    if (!IsValidUtf8(text)) {
        return "it is not UTF-8 text";
    }
    return std::nullopt;
}

std::string Quoted(std::string_view text) {
    std::string printable = ValidUtf8(TrimBlanks(text));
    std::string quoted = "\"";
    // Checked byte by byte, so a control byte such as a newline is shown as U+FFFD in the message.
    for (const char c : printable) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            AppendUtf8(quoted, U'\uFFFD');
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

ParseResult<ScannedNumber> ScanNumber(std::string_view text) {
    ScannedNumber scanned;
    std::string_view digits = text;
    // std::from_chars takes no leading '+', so the sign is removed here and applied afterwards; a
    // second sign, as in "--3", leaves text that does not start a number and is refused below.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        scanned.signed_negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // from_chars would accept "nan" and "inf", so they are refused before it runs.
    if (startsWithWord(digits, "nan") || startsWithWord(digits, "inf")) {
        return ParseResult<ScannedNumber>::refused("NaN and infinity are not numbers a rule takes");
    }
    // ".5" passes because a digit follows the point, while a lone "." or a leading "e" is refused
    // here.
    const bool startsNumber =
        !digits.empty() && (isDigit(digits.front()) ||
                            (digits.front() == '.' && digits.size() > 1 && isDigit(digits[1])));
    if (!startsNumber) {
        return ParseResult<ScannedNumber>::refused(
            text.empty() ? "no number is given" : "it does not begin with a number");
    }
    double magnitude = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error == std::errc::result_out_of_range) {
        return ParseResult<ScannedNumber>::refused("the number is out of range");
    }
    if (error != std::errc{}) {
        return ParseResult<ScannedNumber>::refused("it does not begin with a number");
    }
    scanned.number = scanned.signed_negative ? -magnitude : magnitude;
    // `end` lies just past the number: "-1e-3A" gives -0.001 with rest "A", and "40 ms" gives rest
    // " ms", its blank left for the caller to trim.
    scanned.rest = digits.substr(static_cast<std::size_t>(end - digits.data()));
    return scanned;
}

std::optional<std::string> UnitProblem(std::string_view unit) {
    if (KnownUnit(unit)) {
        return std::nullopt;
    }
    if (unit == "m" || unit == "k") {
        return Quoted(unit) + " is a prefix without its unit (such as " + std::string(unit) +
               "A, " + std::string(unit) + "V, " + std::string(unit) + "s)";
    }
    std::string reason = "unknown unit " + Quoted(unit);
    if (const std::string_view meant = unitInOtherCase(unit); !meant.empty()) {
        return reason + " (" + std::string(meant) + "?)";
    }
    return reason + "; the units are " + KnownUnitsText();
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

} // namespace varne::assessment
