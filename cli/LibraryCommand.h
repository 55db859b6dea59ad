#pragma once

#include <functional>

namespace varne::cli {

// Runs the part of a command that works on the record library and gives its exit status: what
// `body` gives; bad usage for what the library's contents refuse (a missing asset, a test ID of
// no test or several); ExitLibraryFailed when the library cannot be read or written. The reason
// is told on standard error as `command`.
int runOnLibrary(const char* command, const std::function<int()>& body);

} // namespace varne::cli
