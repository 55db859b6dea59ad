/*
 * Looks up the configuration paths for a command and, when they come from the shipped defaults
 * because the working directory has no Configure/ folder, says so on standard error first.
 */
#include "cli/CommandConfiguration.h"

#include "base/ConfigureFolder.h"
#include "base/PathText.h"

#include <cstdio>

namespace varne::cli {

ConfigPaths findCommandConfiguration(const char* command) {
    const ConfigurationPlace place = FindConfiguration();
    if (!place.shippedDefaults.empty()) {
        std::fprintf(stderr,
                     "%s: the working directory has no Configure/ folder; using the shipped "
                     "defaults in %s\n",
                     command, TextOfPath(place.shippedDefaults).c_str());
    }
    return place.paths;
}

} // namespace varne::cli
