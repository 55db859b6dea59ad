#pragma once

#include <string_view>

namespace varne::cli {

// Flushes standard output and remembers why the first write to it failed. Commands that
// flush as they go (a line per file, a message) flush through this, so that the reason is
// still known when the command ends.
bool flushStandardOutput();

// Writes `text` to standard output (buffered), remembering why it failed if it did.
bool writeStandardOutput(std::string_view text);

// At the end of a command: flushes standard output and, when anything written to it was lost
// (a full disk, /dev/full, a closed reader), says so and why on standard error as `command`
// and gives false. The failure is told once.
bool finishStandardOutput(const char* command);

} // namespace varne::cli
