/*
 * Windows form of ReadBoundedFile: the path's status is checked first, so a missing path or a
 * directory is refused before any open. The file is then opened read-only in binary mode and read
 * in 16 KiB pieces until end of file, or until the bound would be passed. Each outcome comes back
 * as a FileReading whose reason is built by Failure, with errno texts through FailureOfErrno. The
 * Descriptor closes the opened handle on every return.
 */
#include "base/BoundedFile.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <system_error>

namespace varne {

namespace {

FileReading Failure(FileReadStatus status, std::string reason) {
    FileReading reading;
    reading.status = status;
    reading.reason = std::move(reason);
    return reading;
}

// Only ENOENT counts as Missing; every other errno is Failed, with strerror's text as the reason.
FileReading FailureOfErrno(int error) {
    return Failure(error == ENOENT ? FileReadStatus::Missing : FileReadStatus::Failed,
                   std::strerror(error));
}

// Closes a C runtime descriptor with its owner.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::_close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

// Windows has no FIFOs or devices in the file system that a path names by mistake; a
// configuration file is still asked to be a regular file, so that a directory is told apart.
FileReading ReadBoundedFile(const std::filesystem::path& path, std::size_t bound,
                            FileDemand demand) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // Any error from status counts as Missing with the ENOENT text, as a path that does not exist
    // does.
    if (error || !std::filesystem::exists(status)) {
        return Failure(FileReadStatus::Missing, std::strerror(ENOENT));
    }
    if (std::filesystem::is_directory(status)) {
        return Failure(FileReadStatus::NotRegular, "not a regular file (a directory)");
    }
    if (demand == FileDemand::RegularFile && !std::filesystem::is_regular_file(status)) {
        return Failure(FileReadStatus::NotRegular, "not a regular file (not a file)");
    }
    // _O_BINARY keeps CR LF bytes as they are in the file, and _O_NOINHERIT keeps the descriptor
    // out of child processes.
    const int fd = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        return FailureOfErrno(errno);
    }
    const Descriptor file(fd);
    FileReading reading;
    std::array<char, 16 * 1024> buffer{};
    while (true) {
        const int n = ::_read(file.get(), buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            return FailureOfErrno(errno);
        }
        if (n == 0) {
            break;
        }
        // Checked before appending, so the string never passes bound. With bound 65536, four full
        // reads give 65536 bytes and the file is Read; a fifth read of 1 byte makes 65537 and
        // gives TooLarge.
        if (reading.bytes.size() + static_cast<std::size_t>(n) > bound) {
            return Failure(FileReadStatus::TooLarge,
                           "larger than " + std::to_string(bound) + " bytes");
        }
        reading.bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
    reading.status = FileReadStatus::Read;
    return reading;
}

} // namespace varne
