// Any bytes as a library location (--library, VARNE_LIBRARY): an SQLite file or a
// postgresql:// URL. A location is read or refused with a reason, never half-read, and what the
// program shows of it never depends on the password.

#include "FuzzSupport.h"
#include "library/LibraryLocation.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varne;
    using library::LibraryLocation;
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string error;
    const auto location = library::ParseLibraryLocation(text, error);
    if (!location) {
        VARNE_FUZZ_CHECK(!error.empty());
        return 0;
    }
    const bool url = text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
    VARNE_FUZZ_CHECK(url == (location->engine == LibraryLocation::Engine::PostgreSQL));
    if (location->engine == LibraryLocation::Engine::SQLite) {
        VARNE_FUZZ_CHECK(location->file.is_absolute());
        VARNE_FUZZ_CHECK(text.find("://") == std::string::npos);
        return 0;
    }
    VARNE_FUZZ_CHECK(!location->host.empty());
    VARNE_FUZZ_CHECK(!location->database.empty());
    VARNE_FUZZ_CHECK(location->database.find('/') == std::string::npos);
    VARNE_FUZZ_CHECK(location->port == -1 || (location->port >= 1 && location->port <= 65535));
    // Decoding never makes text longer than what was typed.
    VARNE_FUZZ_CHECK(location->host.size() + location->user.size() + location->password.size() +
                         location->database.size() <=
                     size);

    LibraryLocation withoutPassword = *location;
    withoutPassword.password.clear();
    VARNE_FUZZ_CHECK(location->describe() == withoutPassword.describe());

    // The option is read the same way as the environment variable would be.
    std::string optionError;
    const auto asOption = library::ResolveLibraryLocation(text, "unused.sqlite", optionError);
    VARNE_FUZZ_CHECK(asOption.has_value());
    VARNE_FUZZ_CHECK(asOption->describe() == location->describe());
    return 0;
}
