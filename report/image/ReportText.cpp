/*
 * Converts report text to UTF-8 one byte at a time. The byte pair A1 E3 becomes the degree sign.
 * Every other byte goes through codePointOf, and a zero result from it means the byte is dropped.
 */
#include "report/image/ReportText.h"

#include "base/Utf8.h"

#include <array>
#include <cstdint>

namespace varne {

namespace {

// Code points of Windows-1252 bytes 0x80..0x9F; 0 where the code page defines none.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Returns 0 for each byte to drop: positions in the 0x80..0x9F table that hold 0, and control
// characters other than newline and tab. Bytes from 0xA0 up come out as the same code point.
char32_t codePointOf(std::uint8_t byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        return kWindows1252High[byte - 0x80u];
    }
    const bool control = byte < 0x20 || byte == 0x7F;
    if (control && byte != '\n' && byte != '\t') {
        return 0;
    }
    return byte;
}

} // namespace

std::string Utf8FromReportText(std::string_view reportText) {
    std::string out;
    out.reserve(reportText.size());
    for (std::size_t i = 0; i < reportText.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(reportText[i]);
        // The i + 1 bound keeps a trailing lone A1 from reading past the end; that byte then falls
        // through and is written as U+00A1.
        if (byte == 0xA1 && i + 1 < reportText.size() &&
            static_cast<std::uint8_t>(reportText[i + 1]) == 0xE3) {
            AppendUtf8(out, U'\u00B0');
            ++i;
            continue;
        }
        if (const char32_t codePoint = codePointOf(byte); codePoint != 0) {
            AppendUtf8(out, codePoint);
        }
    }
    return out;
}

} // namespace varne
