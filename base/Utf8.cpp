/*
 * Checks, repairs and encodes UTF-8. Utf8SequenceLength is the one validator: IsValidUtf8,
 * TakeUtf8Sequence and ValidUtf8 step through text by its result, and AppendUtf8 encodes a code
 * point in one to four bytes.
 */
#include "base/Utf8.h"

#include <cstdint>

namespace varne {

std::size_t Utf8SequenceLength(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const auto byte = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // low and high bound only the second byte. Narrowing them for E0, ED, F0 and F4 is what
    // refuses overlong forms, surrogates and code points above U+10FFFF; later bytes need only
    // 0x80..0xBF.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    // C0 and C1 never lead, since they could only start overlong forms; F5..FF and stray
    // continuation bytes fall to the final else.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // Checking the size first keeps byte(i) inside the text when a sequence is cut off.
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

bool IsValidUtf8(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = Utf8SequenceLength(text);
        if (length == 0) {
            return false;
        }
        text.remove_prefix(length);
    }
    return true;
}

void TakeUtf8Sequence(std::string_view& text, std::string& out) {
    const std::size_t length = Utf8SequenceLength(text);
    // A bad byte is dropped alone, so the next byte is tried afresh: E2 41 gives U+FFFD, then 'A'.
    if (length == 0) {
        out += "\xEF\xBF\xBD";
        text.remove_prefix(1);
    } else {
        out.append(text.substr(0, length));
        text.remove_prefix(length);
    }
}

std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        TakeUtf8Sequence(text, out);
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        // For U+00E9 this gives 0xC0 | 0x3 = C3 and 0x80 | 0x29 = A9.
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

} // namespace varne
