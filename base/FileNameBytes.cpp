/*
 * Turns file-name bytes into UTF-16 and back without loss, and escapes text for a terminal. All
 * three walk the input with Utf8SequenceLength, and decode gives the code point of each
 * well-formed sequence. A byte that starts no sequence is handled differently: Utf16FromNameBytes
 * stores it as the lone surrogate U+DC00 + byte, which NameBytesFromUtf16 undoes, while
 * TerminalText writes it as \xHH.
 */
#include "base/FileNameBytes.h"

#include "base/Utf8.h"

#include <cstdint>

namespace varne {

namespace {

// Escaped bytes are 0x80..0xFF, since every byte below 0x80 is a valid sequence alone, so they
// land on U+DC80..U+DCFF.
constexpr char16_t kEscapedByteBase = 0xDC00;

// The code point of the well-formed UTF-8 sequence of `length` bytes at the start of `text`.
char32_t decode(std::string_view text, std::size_t length) {
    const auto byte = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    if (length == 1) {
        return byte(0);
    }
    // 0x7F >> length keeps the lead byte's payload bits: a mask of 0x1F for 2 bytes, 0x0F for 3
    // and 0x07 for 4. For C3 A9: 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t codePoint = byte(0) & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    return codePoint;
}

void appendHex(std::string& out, std::uint8_t byte) {
    constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

bool isShownControl(char32_t codePoint) {
    return codePoint == '\n' || codePoint == '\t';
}

bool isControl(char32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
}

} // namespace

std::u16string Utf16FromNameBytes(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t length = Utf8SequenceLength(bytes);
        if (length == 0) {
            text += static_cast<char16_t>(kEscapedByteBase + static_cast<std::uint8_t>(bytes[0]));
            bytes.remove_prefix(1);
            continue;
        }
        const char32_t codePoint = decode(bytes, length);
        // A code point beyond the BMP becomes a surrogate pair: U+1F600 less 0x10000 is 0xF600,
        // giving D800 + 0x3D = D83D and DC00 + 0x200 = DE00.
        if (codePoint >= 0x10000) {
            text += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(codePoint);
        }
        bytes.remove_prefix(length);
    }
    return text;
}

std::string NameBytesFromUtf16(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        // A well-formed pair is tested first, so a low surrogate after a high one is read as part
        // of a character and not as an escaped byte.
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            AppendUtf8(bytes, 0x10000 + ((char32_t{unit} - 0xD800) << 10) +
                                  (char32_t{text[i + 1]} - 0xDC00));
            ++i;
        } else if (unit >= kEscapedByteBase + 0x80 && unit <= kEscapedByteBase + 0xFF) {
            bytes += static_cast<char>(unit - kEscapedByteBase);
        } else if (high || (unit >= 0xDC00 && unit <= 0xDFFF)) {
            AppendUtf8(bytes, 0xFFFD); // a lone surrogate that stands for no byte
        } else {
            AppendUtf8(bytes, unit);
        }
    }
    return bytes;
}

std::string TerminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = Utf8SequenceLength(text);
        // The || short-circuits, so decode runs only when length is nonzero.
        const bool escaped = length == 0 || (isControl(decode(text, length)) &&
                                             !isShownControl(decode(text, length)));
        if (!escaped) {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
            continue;
        }
        // A control character has every byte of its sequence written as hex, so U+0085 gives
        // \xc2\x85; a byte that starts no sequence is escaped alone.
        const std::size_t count = length == 0 ? 1 : length;
        for (std::size_t i = 0; i < count; ++i) {
            appendHex(out, static_cast<std::uint8_t>(text[i]));
        }
        text.remove_prefix(count);
    }
    return out;
}

} // namespace varne
