/*
 * Creates a folder with any missing parents, turning a failure into false and a message in
 * `error`.
 */
#include "base/PathText.h"
#include "report/files/OutputFile.h"

#include <system_error>

namespace varne {

bool MakeOwnOutputFolder(const std::filesystem::path& directory, std::string& error) {
    // An empty path asks for nothing to be created, so it succeeds.
    if (directory.empty()) {
        return true;
    }
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) {
        error = "cannot write " + TextOfPath(directory) + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace varne
