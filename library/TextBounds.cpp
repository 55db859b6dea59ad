/*
 * Checks and quotes text a user gives. TextProblem reports invalid UTF-8 by naming the offending
 * bytes, or reports a length in code points above a bound, with the numbers written with thousands
 * commas. ShownText cuts long text near 80 bytes without splitting a UTF-8 sequence.
 */
#include "library/TextBounds.h"

#include "base/FileNameBytes.h"
#include "base/Utf8.h"

#include <cstdio>

namespace varne::library {

namespace {

// The bytes of `text` that start no well-formed UTF-8 sequence, as "\xff\xfe" (the first few).
std::string badBytes(std::string_view text) {
    constexpr int kMostNamed = 8;
    std::string named;
    int count = 0;
    // A byte that starts no valid sequence is dropped alone, so the next byte is tried as a new
    // start. Eleven bad bytes give eight \xHH and " and 3 more".
    while (!text.empty()) {
        const std::size_t length = Utf8SequenceLength(text);
        if (length > 0) {
            text.remove_prefix(length);
            continue;
        }
        if (count++ < kMostNamed) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(text.front()));
            named += hex;
        }
        text.remove_prefix(1);
    }
    if (count > kMostNamed) {
        named += " and " + std::to_string(count - kMostNamed) + " more";
    }
    return named;
}

std::string withThousands(std::size_t number) {
    std::string digits = std::to_string(number);
    // Commas go in from the right: 1234567 gets one at 4 and then at 1, giving 1,234,567. The test
    // at > 0 keeps a comma off the front.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits;
}

} // namespace

std::string ShownText(std::string_view text) {
    constexpr std::size_t kMostShown = 80;
    if (text.size() <= kMostShown) {
        return TerminalText(text);
    }
    std::size_t cut = kMostShown;
    // Steps back over continuation bytes (10xxxxxx) so that the cut falls at a character's start.
    // text[80] exists because size is above 80.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return TerminalText(text.substr(0, cut)) + "...";
}

std::size_t CharacterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8) {
        // Counts every byte that is not a continuation byte, which is one per code point only in
        // well-formed UTF-8.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

std::string TextProblem(std::string_view what, std::string_view text, std::size_t longest) {
    // Validity is checked first because CharacterCount assumes well-formed input.
    if (!IsValidUtf8(text)) {
        return std::string(what) + " is not UTF-8 text: the bytes " + badBytes(text) +
               " are no characters (write it in UTF-8)";
    }
    if (const std::size_t characters = CharacterCount(text); characters > longest) {
        return std::string(what) + " has " + withThousands(characters) + " characters; at most " +
               withThousands(longest) + " are allowed";
    }
    return {};
}

} // namespace varne::library
