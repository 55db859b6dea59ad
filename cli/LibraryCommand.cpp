#include "cli/LibraryCommand.h"

#include "cli/ExitCode.h"
#include "library/EditRefused.h"
#include "library/LibraryError.h"

#include <cstdio>

namespace varne::cli {

int runOnLibrary(const char* command, const std::function<int()>& body) {
    try {
        return body();
    } catch (const library::EditRefused& e) {
        std::fprintf(stderr, "%s: %s\n", command, e.what());
        return ExitUsage;
    } catch (const library::LibraryError& e) {
        std::fprintf(stderr, "%s: %s\n", command, e.what());
        return ExitLibraryFailed;
    }
}

} // namespace varne::cli
