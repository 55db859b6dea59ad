#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace varne::test {

// A program run with its arguments and environment as bytes, passed to it exactly (QProcess
// would turn a name that is not UTF-8 into another one).
struct RawRun {
    std::string program;
    std::vector<std::string> arguments;
    std::string workingDirectory;
    // NAME=VALUE entries set on top of the test's own environment.
    std::vector<std::string> environment;
    // When set, standard output goes to this file, opened for appending as the shell's >>
    // does; else it is collected.
    std::string appendOutputTo;
};

struct RawResult {
    int exitCode = -1; // -1 when the program was killed or timed out
    std::string out;
    std::string err;
};

RawResult runRaw(const RawRun& run,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(60000));

} // namespace varne::test
