/*
 * Finds the effective user's names in the password database with getpwuid_r, then falls back to
 * the environment and finally to the numeric uid. FullUserName falls back to LoginName when the
 * GECOS field holds only blanks or nothing.
 */
#include "base/LoginName.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace varne {

namespace {

// A field of the effective user's entry in the password database; empty when there is none.
std::string passwordField(char* passwd::*field) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system sets no fixed limit, and 16384 bytes are used then.
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->*field != nullptr) {
        return found->*field;
    }
    return {};
}

} // namespace

std::string LoginName() {
    const uid_t uid = ::geteuid();
    if (std::string name = passwordField(&passwd::pw_name); !name.empty()) {
        return name;
    }
    for (const char* variable : {"LOGNAME", "USER"}) {
        if (const char* name = std::getenv(variable); name != nullptr && name[0] != '\0') {
            return name;
        }
    }
    return "uid " + std::to_string(uid);
}

std::string FullUserName() {
    std::string name = passwordField(&passwd::pw_gecos);
    // Keeps the GECOS text up to the first comma; with no comma, substr keeps the whole field.
    name = name.substr(0, name.find(','));
    const auto first = name.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return LoginName();
    }
    return name.substr(first, name.find_last_not_of(" \t") - first + 1);
}

} // namespace varne
