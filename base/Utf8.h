#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varne {

// The length of the well-formed UTF-8 sequence that starts `text`, 0 when none does (an empty
// text, a stray continuation byte, an overlong form, a surrogate, a code point past U+10FFFF,
// a cut-off sequence ...).
std::size_t Utf8SequenceLength(std::string_view text);

// Whether `text` is well-formed UTF-8 throughout.
bool IsValidUtf8(std::string_view text);

// Moves the sequence that starts `text` to `out`: the well-formed UTF-8 sequence, or U+FFFD for
// a byte that starts none (which alone is taken). `text` must not be empty.
void TakeUtf8Sequence(std::string_view& text, std::string& out);

// The text as valid UTF-8: each byte that starts no well-formed sequence becomes U+FFFD.
std::string ValidUtf8(std::string_view text);

// Appends the UTF-8 form of a code point of the Basic Multilingual Plane or beyond.
void AppendUtf8(std::string& out, char32_t codePoint);

} // namespace varne
