#include "base/LoginName.h"
#include "base/WideText.h"

#include <vector>
#include <windows.h>

// The account's display name: secext.h, after windows.h, for user-mode code.
#define SECURITY_WIN32
#include <secext.h>

namespace varne {

std::string LoginName() {
    std::vector<wchar_t> name(257);
    auto size = static_cast<DWORD>(name.size());
    if (GetUserNameW(name.data(), &size) && size > 1) {
        return Utf8OfWide(std::wstring_view(name.data(), size - 1));
    }
    for (const wchar_t* variable : {L"USERNAME", L"USER"}) {
        if (const wchar_t* value = _wgetenv(variable); value != nullptr && value[0] != L'\0') {
            return Utf8OfWide(value);
        }
    }
    return "unknown user";
}

// The account's display name where the system keeps one (a domain account), else the login.
std::string FullUserName() {
    ULONG size = 0;
    GetUserNameExW(NameDisplay, nullptr, &size);
    if (size > 0) {
        std::vector<wchar_t> name(size + 1);
        if (GetUserNameExW(NameDisplay, name.data(), &size) && size > 0) {
            std::string display = Utf8OfWide(std::wstring_view(name.data(), size));
            const auto first = display.find_first_not_of(" \t");
            if (first != std::string::npos) {
                return display.substr(first, display.find_last_not_of(" \t") - first + 1);
            }
        }
    }
    return LoginName();
}

} // namespace varne
