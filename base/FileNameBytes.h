#pragma once

#include <string>
#include <string_view>

namespace varne {

// File names on Linux are bytes, not text. These two keep every byte of a name that travels as
// UTF-16 text (Qt's command-line parser, for one): well-formed UTF-8 is decoded, and every
// other byte b becomes the lone surrogate U+DC00 + b, which no decoded name can hold; the way
// back turns those surrogates into their bytes again and encodes the rest as UTF-8.
std::u16string Utf16FromNameBytes(std::string_view bytes);
std::string NameBytesFromUtf16(std::u16string_view text);

// `text` as a terminal shows it: well-formed UTF-8 stays as it is, and every other byte, and
// every control character but the line feed and the tab, is written \xHH. A file name printed
// this way can neither garble the terminal nor pass for another name.
std::string TerminalText(std::string_view text);

} // namespace varne
