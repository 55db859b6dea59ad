#pragma once

#include "library/LibraryLocation.h"

#include <filesystem>
#include <optional>
#include <string>

namespace varne::records {

// The library the window opens at start: `option` (--library) when given, else the
// VARNE_LIBRARY environment variable, else `lastOpened` (remembered from the last run) when
// there is one, else `defaultFile` (Varne_Report/records.sqlite below the working directory).
// Nothing, with `error` set, when the chosen location is malformed.
std::optional<library::LibraryLocation> ChooseStartLibrary(const std::optional<std::string>& option,
                                                           const std::string& lastOpened,
                                                           const std::filesystem::path& defaultFile,
                                                           std::string& error);

} // namespace varne::records
