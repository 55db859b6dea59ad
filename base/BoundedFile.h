#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace varne {

// Every file the program reads is small: report images and their sidecars of a few kilobytes,
// configuration files of a few hundred lines. Reading stops at a bound, so that /dev/zero or a
// huge file named by mistake is refused instead of filling the memory.
inline constexpr std::size_t kImageFileBound = 64 * 1024;
inline constexpr std::size_t kSidecarFileBound = 64 * 1024;
// Label files with long comments or values are still read whole.
inline constexpr std::size_t kConfigurationFileBound = 4 * 1024 * 1024;

enum class FileDemand {
    // A configuration file or a sidecar: a regular file, or it is skipped (a FIFO would block
    // the program, a device could do anything when opened).
    RegularFile,
    // A file named by the user on the command line: anything that can be read, as cat reads
    // it (a FIFO, a pipe from a process substitution).
    AnyReadable,
};

enum class FileReadStatus { Read, Missing, NotRegular, TooLarge, Failed };

struct FileReading {
    FileReadStatus status = FileReadStatus::Failed;
    std::string bytes; // the whole file when Read
    // Why it was not read, for a message after the file's name and a colon: "not a regular
    // file (a FIFO)", "larger than 65536 bytes", "Permission denied" ...
    std::string reason;

    bool read() const { return status == FileReadStatus::Read; }
};

// Reads the whole of `path` if it holds at most `bound` bytes. Never blocks on a FIFO asked
// for as a RegularFile, and never opens a device then.
FileReading ReadBoundedFile(const std::filesystem::path& path, std::size_t bound,
                            FileDemand demand);

} // namespace varne
