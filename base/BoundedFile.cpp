/*
 * Reads a whole file into memory up to a byte bound, or reports why not: missing, failed, not
 * regular, or too large. When a regular file is demanded, it inspects the path before opening and
 * the descriptor after, then reads in 16 KiB chunks; Descriptor closes the file on every return
 * after a successful open.
 */
#include "base/BoundedFile.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varne {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::string kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a file";
}

FileReading failure(FileReadStatus status, std::string reason) {
    FileReading reading;
    reading.status = status;
    reading.reason = std::move(reason);
    return reading;
}

// Only ENOENT is told apart, as Missing; every other errno is Failed, with strerror's text as the
// reason.
FileReading failureOfErrno(int error) {
    return failure(error == ENOENT ? FileReadStatus::Missing : FileReadStatus::Failed,
                   std::strerror(error));
}

FileReading notRegular(mode_t mode) {
    return failure(FileReadStatus::NotRegular, "not a regular file (" + kindOf(mode) + ")");
}

} // namespace

FileReading ReadBoundedFile(const std::filesystem::path& path, std::size_t bound,
                            FileDemand demand) {
    // O_CLOEXEC keeps the descriptor out of programs this process runs, and O_NOCTTY keeps a
    // terminal from becoming its controlling terminal.
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
    if (demand == FileDemand::RegularFile) {
        // Looked at before it is opened, so that no device is opened; and opened without
        // waiting, so that a FIFO put there in between cannot block either.
        struct stat before {};
        if (::stat(path.c_str(), &before) != 0) {
            return failureOfErrno(errno);
        }
        if (!S_ISREG(before.st_mode)) {
            return notRegular(before.st_mode);
        }
        flags |= O_NONBLOCK;
    }
    int fd = -1;
    // An open interrupted by a signal is retried rather than reported.
    do {
        fd = ::open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return failureOfErrno(errno);
    }
    const Descriptor file(fd);
    // The path may have changed between stat and open, so the opened object is checked again.
    if (demand == FileDemand::RegularFile) {
        struct stat opened {};
        if (::fstat(file.get(), &opened) != 0) {
            return failureOfErrno(errno);
        }
        if (!S_ISREG(opened.st_mode)) {
            return notRegular(opened.st_mode);
        }
    }

    FileReading reading;
    std::array<char, 16 * 1024> buffer{};
    while (true) {
        const ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failureOfErrno(errno);
        }
        if (n == 0) {
            break;
        }
        // Checked before appending, so exactly `bound` bytes are accepted while one more fails as
        // TooLarge, and nothing read so far is returned.
        if (reading.bytes.size() + static_cast<std::size_t>(n) > bound) {
            return failure(FileReadStatus::TooLarge,
                           "larger than " + std::to_string(bound) + " bytes");
        }
        reading.bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
    reading.status = FileReadStatus::Read;
    return reading;
}

} // namespace varne
