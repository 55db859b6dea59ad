#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace varne {

// The name that stands for standard output wherever the program is told where to write.
inline constexpr char kStandardOutputName[] = "-";
bool IsStandardOutputName(const std::filesystem::path& path);

// Whether writing `path` puts the bytes on the program's standard output: "-", /dev/stdout, a
// link to it, or the very file standard output was sent to.
bool IsStandardOutput(const std::filesystem::path& path);

// How a written output is named to the user: "standard output" for "-", else the absolute path.
std::string OutputDisplayName(const std::filesystem::path& path);

// The one road of every file the program writes, behaving as a Unix user expects of an output:
// - "-" is standard output;
// - /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N, named or reached through links,
//   are the program's own descriptors and are written as they are open (an appending one
//   appends), as the shell does;
// - a regular file, new or existing, is replaced atomically in its own directory: an existing
//   one keeps its permission bits, and its owner and group where the program may set them; a
//   file the user may not write is refused, as the shell refuses it;
// - symbolic links are followed and stay links: the file at the end of them is written;
// - anything else (a character device, a FIFO) is opened and written in place, never renamed
//   over or removed; a FIFO is waited on until a reader opens it.
// A missing directory is never created: the write fails, naming it (also for a link whose
// target's directory is missing). Every byte is written or the write fails: `error` then names
// the file and the reason, no temporary file is left, and an earlier regular file is as it was.
bool writeOutputFile(const std::filesystem::path& path, std::span<const char> bytes,
                     std::string& error);

// Makes an output's bytes as it writes them to the descriptor it is given: 0 when every byte
// went out, else an errno (a writer that stops for a reason of its own keeps the reason and says
// ECANCELED). It may be called again to make the same bytes for another name.
using OutputWriter = std::function<int(int fd)>;

// writeOutputFile of bytes made as they are written: a regular file gets them in its temporary
// file beside it, put in place only when whole; a descriptor, a device or a FIFO gets them once
// they are whole (made in a file of their own first), so that a writer that fails or stops
// leaves every output as it was. (On Windows every output is made whole in a file of its own
// first, then written as bytes at hand are.)
bool writeOutputFileBy(const std::filesystem::path& path, const OutputWriter& writer,
                       std::string& error);

enum class NewFileResult { Written, Taken, Failed };

// Writes `bytes` into a new regular file `path`, whole or not at all, never replacing anything:
// Taken when the name is taken (by anything, a dangling link included), Failed with `error`
// set when the file cannot be written (a missing directory among the reasons).
NewFileResult writeNewFile(const std::filesystem::path& path, std::span<const char> bytes,
                           std::string& error);
NewFileResult writeNewFileBy(const std::filesystem::path& path, const OutputWriter& writer,
                             std::string& error);

// Makes the program's own folder of outputs (Varne_Report/ below the working directory) and
// those above it where they are missing: false with `error` set when it cannot. Only for the
// program's own folder; the outputs themselves never make directories.
bool MakeOwnOutputFolder(const std::filesystem::path& directory, std::string& error);

} // namespace varne
