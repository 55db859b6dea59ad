/*
 * Finds the Configure directory shipped with the program. The executable's path comes from
 * GetModuleFileNameW on Windows or from the /proc/self/exe link elsewhere. Its directory, joined
 * with VARNE_SHIPPED_CONFIGURE_RELATIVE, is returned when that is a directory; an empty path means
 * none.
 */
#include "base/ShippedDefaults.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace varne {

namespace fs = std::filesystem;

fs::path ShippedConfigureDirectory(const fs::path& executableDirectory) {
    if (executableDirectory.empty()) {
        return {};
    }
    const fs::path candidate =
        (executableDirectory / VARNE_SHIPPED_CONFIGURE_RELATIVE).lexically_normal();
    std::error_code error;
    return fs::is_directory(candidate, error) ? candidate : fs::path();
}

fs::path ShippedConfigureDirectory() {
#ifdef _WIN32
    std::wstring name(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    // A length that fills the whole buffer means the name was cut off.
    if (length == 0 || length >= name.size()) {
        return {};
    }
    const fs::path executable(name.substr(0, length));
#else
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
#endif
    return ShippedConfigureDirectory(executable.parent_path());
}

} // namespace varne
