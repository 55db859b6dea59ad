/*
 * Picks the library the window opens at start, weighing the option, the environment variable, the
 * remembered location and a default file. Only the remembered location is parsed here. Any other
 * choice is left to ResolveLibraryLocation, which gets the option and the default file.
 */
#include "records/LibraryChoice.h"

#include <cstdlib>

namespace varne::records {

std::optional<library::LibraryLocation> ChooseStartLibrary(const std::optional<std::string>& option,
                                                           const std::string& lastOpened,
                                                           const std::filesystem::path& defaultFile,
                                                           std::string& error) {
    const char* environment = std::getenv(library::kLibraryEnvironmentVariable);
    // A variable set to the empty string counts as unset, so it does not hide the remembered
    // library.
    const bool named = option || (environment != nullptr && *environment != '\0');
    if (!named && !lastOpened.empty()) {
        return library::ParseLibraryLocation(lastOpened, error);
    }
    return library::ResolveLibraryLocation(option, defaultFile, error);
}

} // namespace varne::records
