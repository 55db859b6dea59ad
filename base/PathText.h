#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace varne {

// A path from the program's text and back. On Linux a name is its bytes, kept as they are; on
// Windows a name is UTF-16 and the program's text UTF-8, so the two are converted (a plain
// std::string would go through the local code page and lose what it cannot show).
inline std::filesystem::path PathOfText(std::string_view text) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
    return std::filesystem::path(std::string(text));
#endif
}

inline std::string TextOfPath(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

} // namespace varne
