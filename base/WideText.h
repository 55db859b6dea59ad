#pragma once

#ifdef _WIN32

#include <string>
#include <string_view>

namespace varne {

// Windows speaks UTF-16; the program keeps text as UTF-8. Invalid sequences become U+FFFD.
std::string Utf8OfWide(std::wstring_view wide);
std::wstring WideOfUtf8(std::string_view utf8);

} // namespace varne

#endif
