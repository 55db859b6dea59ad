/*
 * Remembers the errno of the first write or flush to standard output that failed, so that
 * finishStandardOutput can name the reason once, at the end of a command.
 */
#include "cli/StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace varne::cli {

namespace {

// Why the first write that failed failed (0: not known).
int firstFailure = 0;

// Keeps only the first reason. It always returns false so that callers can return its result
// directly.
bool noteFailure() {
    if (firstFailure == 0) {
        firstFailure = errno;
    }
    return false;
}

} // namespace

bool flushStandardOutput() {
    // errno is cleared first, so a failure that sets no errno leaves 0 and gets the generic
    // message instead of a stale reason.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        return noteFailure();
    }
    return true;
}

bool writeStandardOutput(std::string_view text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::ferror(stdout) != 0) {
        return noteFailure();
    }
    return true;
}

bool finishStandardOutput(const char* command) {
    if (flushStandardOutput()) {
        return true;
    }
    if (firstFailure != 0) {
        std::fprintf(stderr, "%s: cannot write standard output: %s\n", command,
                     std::strerror(firstFailure));
    } else {
        std::fprintf(stderr, "%s: cannot write standard output: a write to it failed\n", command);
    }
    std::fflush(stderr);
    // Clears the stream's error flag and the stored reason, so a later call does not report the
    // same failure a second time.
    std::clearerr(stdout);
    firstFailure = 0;
    return false;
}

} // namespace varne::cli
