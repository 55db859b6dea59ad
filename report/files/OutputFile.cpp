#include "report/files/OutputFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace varne {

namespace fs = std::filesystem;

namespace {

// As many links as the kernel follows before it gives up with ELOOP.
constexpr int kMostLinks = 40;

std::string describe(const fs::path& path, const std::string& reason) {
    return "cannot write " + path.string() + ": " + reason;
}

std::string describeErrno(const fs::path& path, int error) {
    return describe(path, std::strerror(error));
}

// The descriptor a name stands for, as the shell reads /dev/stdout and /dev/fd/N.
std::optional<int> descriptorNamed(const fs::path& path) {
    std::error_code ec;
    const std::string name = fs::absolute(path, ec).lexically_normal().string();
    if (name == "/dev/stdin") {
        return STDIN_FILENO;
    }
    if (name == "/dev/stdout") {
        return STDOUT_FILENO;
    }
    if (name == "/dev/stderr") {
        return STDERR_FILENO;
    }
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
    for (const std::string& prefix : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                      std::string("/proc/thread-self/fd/"), own}) {
        if (!name.starts_with(prefix)) {
            continue;
        }
        const std::string number = name.substr(prefix.size());
        if (number.empty() || number.size() > 9 ||
            number.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        return std::stoi(number);
    }
    return std::nullopt;
}

// 0 when every byte went out, else the errno of the failure (a short write included).
int writeAll(int fd, std::span<const char> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // A descriptor someone else made non-blocking: wait as a blocking write would.
                pollfd ready{fd, POLLOUT, 0};
                ::poll(&ready, 1, -1);
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return EIO;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return 0;
}

int closeChecked(int fd) {
    // Linux closes the descriptor even when close fails, so it is never retried.
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

// What an output is: bytes at hand, or a writer that makes them as it writes them.
class Content {
public:
    explicit Content(std::span<const char> bytes) : bytes_(bytes) {}
    // Made by `writer`; `whole` when it only copies what was made whole before.
    explicit Content(const OutputWriter& writer, bool whole = false)
        : writer_(&writer), whole_(whole) {}

    // Writes the content to `fd`: 0, or the errno of the failure.
    int writeTo(int fd) const { return writer_ != nullptr ? (*writer_)(fd) : writeAll(fd, bytes_); }
    // Whether the content is made as it is written, and may fail or stop on the way.
    bool made() const { return writer_ != nullptr && !whole_; }

private:
    std::span<const char> bytes_;
    const OutputWriter* writer_ = nullptr;
    bool whole_ = false;
};

// A made output bound for a descriptor, a device or a FIFO is made whole in a file of its own
// first: what fails or is stopped on the way writes nothing there.
class StagedContent {
public:
    StagedContent() {
        const char* directory = std::getenv("TMPDIR");
        std::string name =
            std::string(directory != nullptr && *directory != '\0' ? directory : "/tmp") +
            "/varne-output-XXXXXX";
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        error_ = fd_ < 0 ? errno : 0;
        if (fd_ >= 0) {
            ::unlink(name.c_str());
        }
    }
    ~StagedContent() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    StagedContent(const StagedContent&) = delete;
    StagedContent& operator=(const StagedContent&) = delete;

    // Makes the content into the staging file: 0, or the errno of the failure.
    int make(const Content& content) {
        if (error_ != 0) {
            return error_;
        }
        if (const int failed = content.writeTo(fd_); failed != 0) {
            return failed;
        }
        return ::lseek(fd_, 0, SEEK_SET) < 0 ? errno : 0;
    }
    // Copies what was made to `fd`: 0, or the errno of the failure.
    int copyTo(int fd) const {
        std::vector<char> buffer(1 << 20);
        for (;;) {
            const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return errno;
            }
            if (n == 0) {
                return 0;
            }
            if (const int failed =
                    writeAll(fd, std::span<const char>(buffer.data(), static_cast<std::size_t>(n)));
                failed != 0) {
                return failed;
            }
        }
    }

private:
    int fd_ = -1;
    int error_ = 0;
};

// Makes `content` whole in a staging file, then gives `write` what was made there.
template <class Write>
bool WriteStaged(const Content& content, const fs::path& shown, std::string& error, Write write) {
    StagedContent staged;
    if (const int failed = staged.make(content); failed != 0) {
        error = describeErrno(shown, failed);
        return false;
    }
    const OutputWriter copy = [&staged](int to) { return staged.copyTo(to); };
    return write(Content(copy, true));
}

bool writeToDescriptor(int fd, const fs::path& shown, const Content& content, std::string& error) {
    if (content.made()) {
        return WriteStaged(content, shown, error, [&](const Content& whole) {
            return writeToDescriptor(fd, shown, whole, error);
        });
    }
    // What the program printed before goes first.
    if (fd == STDOUT_FILENO) {
        std::fflush(stdout);
    } else if (fd == STDERR_FILENO) {
        std::fflush(stderr);
    }
    if (::fcntl(fd, F_GETFD) < 0) {
        error = describeErrno(shown, errno);
        return false;
    }
    if (const int failed = content.writeTo(fd); failed != 0) {
        error = describeErrno(shown, failed);
        return false;
    }
    return true;
}

// A file of its own beside the target, removed when it goes unless it was put in place.
class TemporaryFile {
public:
    TemporaryFile(const fs::path& directory, mode_t mode) {
        static std::atomic<unsigned> counter{0};
        static const unsigned seed = std::random_device{}();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
            const std::string name = ".varne-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(seed ^ static_cast<unsigned>(stamp)) + "-" +
                                     std::to_string(counter++) + ".tmp";
            path_ = directory.empty() ? fs::path(name) : directory / name;
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
            if (fd_ >= 0 || errno != EEXIST) {
                break;
            }
        }
        error_ = fd_ < 0 ? errno : 0;
    }
    ~TemporaryFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!placed_ && error_ == 0) {
            ::unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // 0 when the file was made, else the errno.
    int creationError() const { return error_; }
    int fd() const { return fd_; }
    const fs::path& path() const { return path_; }

    // Writes every byte and closes the file: 0, or the errno of the failure.
    int fill(const Content& content) {
        int failed = content.writeTo(fd_);
        const int closed = closeChecked(fd_);
        fd_ = -1;
        return failed != 0 ? failed : closed;
    }
    // The file now lies under another name: nothing to remove.
    void placed() { placed_ = true; }

private:
    fs::path path_;
    int fd_ = -1;
    int error_ = 0;
    bool placed_ = false;
};

fs::path directoryOf(const fs::path& path) {
    return path.parent_path();
}

// An output never makes directories: a name whose directory is missing, given or reached
// through a link, is most likely mistyped. Only the program's own folder is made
// (MakeOwnOutputFolder).
bool requireDirectoryOf(const fs::path& path, const fs::path& shown, std::string& error) {
    const fs::path directory = directoryOf(path);
    if (directory.empty()) {
        return true;
    }
    struct stat status {};
    if (::stat(directory.c_str(), &status) == 0) {
        return true; // a file there is told by the write itself (ENOTDIR)
    }
    const int failure = errno;
    if (failure != ENOENT) {
        error = describeErrno(shown, failure);
        return false;
    }
    error = describe(shown, path == shown
                                ? "the directory " + directory.string() + " is not there"
                                : "the directory " + directory.string() + " of the link's target " +
                                      path.string() + " is not there");
    return false;
}

// Puts the complete file `from` under the name `to` only if nothing holds it yet. The kernel
// does it in one step where the file system can; else a hard link claims the name; where
// neither exists (some FAT and network file systems), the name is claimed by creating it.
NewFileResult claimName(TemporaryFile& from, const fs::path& to, int& failure) {
    if (::renameat2(AT_FDCWD, from.path().c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        from.placed();
        return NewFileResult::Written;
    }
    if (errno == EEXIST) {
        return NewFileResult::Taken;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) {
        failure = errno;
        return NewFileResult::Failed;
    }
    if (::link(from.path().c_str(), to.c_str()) == 0) {
        return NewFileResult::Written; // the temporary name goes with the temporary file
    }
    if (errno == EEXIST) {
        return NewFileResult::Taken;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) {
        failure = errno;
        return NewFileResult::Failed;
    }
    const int claim = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (claim < 0) {
        failure = errno;
        return errno == EEXIST ? NewFileResult::Taken : NewFileResult::Failed;
    }
    ::close(claim);
    if (::rename(from.path().c_str(), to.c_str()) != 0) {
        failure = errno;
        ::unlink(to.c_str());
        return NewFileResult::Failed;
    }
    from.placed();
    return NewFileResult::Written;
}

NewFileResult writeNewFileShown(const fs::path& path, const fs::path& shown, const Content& content,
                                std::string& error) {
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0) {
        return NewFileResult::Taken;
    }
    if (!requireDirectoryOf(path, shown, error)) {
        return NewFileResult::Failed;
    }
    TemporaryFile temporary(directoryOf(path), 0666); // the umask decides, as for any new file
    if (temporary.creationError() != 0) {
        error = describeErrno(shown, temporary.creationError());
        return NewFileResult::Failed;
    }
    if (const int failed = temporary.fill(content); failed != 0) {
        error = describeErrno(shown, failed);
        return NewFileResult::Failed;
    }
    int failure = 0;
    const NewFileResult result = claimName(temporary, path, failure);
    if (result == NewFileResult::Failed) {
        error = describeErrno(shown, failure);
    }
    return result;
}

bool replaceRegularFile(const fs::path& path, const struct stat& existing, const fs::path& shown,
                        const Content& content, std::string& error) {
    // A file the user may not write stays as it is, as it would for the shell's ">".
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        error = describeErrno(shown, errno);
        return false;
    }
    TemporaryFile temporary(directoryOf(path), 0600);
    if (temporary.creationError() != 0) {
        error = describeErrno(shown, temporary.creationError());
        return false;
    }
    // The owner first: changing it may clear the set-user-ID bit that the mode then restores.
    // Only the owner and group the program may give are given; the rest stays its own.
    if (::fchown(temporary.fd(), existing.st_uid, existing.st_gid) != 0) {
        static_cast<void>(::fchown(temporary.fd(), static_cast<uid_t>(-1), existing.st_gid));
    }
    static_cast<void>(::fchmod(temporary.fd(), existing.st_mode & 07777));
    if (const int failed = temporary.fill(content); failed != 0) {
        error = describeErrno(shown, failed);
        return false;
    }
    if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
        error = describeErrno(shown, errno);
        return false;
    }
    temporary.placed();
    return true;
}

bool writeInPlace(const fs::path& path, const fs::path& shown, const Content& content,
                  std::string& error) {
    if (content.made()) {
        return WriteStaged(content, shown, error, [&](const Content& whole) {
            return writeInPlace(path, shown, whole, error);
        });
    }
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = describeErrno(shown, errno);
        return false;
    }
    const int failed = content.writeTo(fd);
    const int closed = closeChecked(fd);
    if (failed != 0 || closed != 0) {
        error = describeErrno(shown, failed != 0 ? failed : closed);
        return false;
    }
    return true;
}

struct LinkEnd {
    fs::path path;                 // the first name on the way that is no link
    std::optional<int> descriptor; // or the program's own descriptor that a name stood for
};

std::optional<LinkEnd> followLinks(const fs::path& path, std::string& error) {
    fs::path current = path;
    for (int hop = 0; hop <= kMostLinks; ++hop) {
        if (const auto fd = descriptorNamed(current)) {
            return LinkEnd{current, fd};
        }
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return LinkEnd{current, std::nullopt};
        }
        std::error_code ec;
        const fs::path target = fs::read_symlink(current, ec);
        if (ec) {
            error = describe(path, ec.message());
            return std::nullopt;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    error = describeErrno(path, ELOOP);
    return std::nullopt;
}

} // namespace

bool IsStandardOutputName(const fs::path& path) {
    return path.native() == kStandardOutputName;
}

bool IsStandardOutput(const fs::path& path) {
    if (IsStandardOutputName(path)) {
        return true;
    }
    struct stat output {};
    struct stat target {};
    return ::fstat(STDOUT_FILENO, &output) == 0 && ::stat(path.c_str(), &target) == 0 &&
           output.st_dev == target.st_dev && output.st_ino == target.st_ino;
}

std::string OutputDisplayName(const fs::path& path) {
    if (IsStandardOutputName(path)) {
        return "standard output";
    }
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return (ec ? path : absolute).string();
}

namespace {

bool writeOutput(const fs::path& path, const Content& content, std::string& error) {
    if (IsStandardOutputName(path)) {
        return writeToDescriptor(STDOUT_FILENO, "standard output", content, error);
    }
    // A new name that another program takes in the meantime is then written as an existing
    // file: the loop comes round again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto end = followLinks(path, error);
        if (!end) {
            return false;
        }
        if (end->descriptor) {
            return writeToDescriptor(*end->descriptor, path, content, error);
        }
        struct stat status {};
        if (::stat(end->path.c_str(), &status) != 0) {
            if (errno != ENOENT) {
                error = describeErrno(path, errno);
                return false;
            }
            switch (writeNewFileShown(end->path, path, content, error)) {
            case NewFileResult::Written:
                return true;
            case NewFileResult::Failed:
                return false;
            case NewFileResult::Taken:
                continue;
            }
        }
        if (S_ISREG(status.st_mode)) {
            return replaceRegularFile(end->path, status, path, content, error);
        }
        if (S_ISDIR(status.st_mode)) {
            error = describeErrno(path, EISDIR);
            return false;
        }
        if (S_ISSOCK(status.st_mode)) {
            error = describe(path, "a socket cannot be written as a file");
            return false;
        }
        return writeInPlace(end->path, path, content, error);
    }
    error = describe(path, "another program keeps taking the name");
    return false;
}

} // namespace

bool writeOutputFile(const fs::path& path, std::span<const char> bytes, std::string& error) {
    return writeOutput(path, Content(bytes), error);
}

bool writeOutputFileBy(const fs::path& path, const OutputWriter& writer, std::string& error) {
    return writeOutput(path, Content(writer), error);
}

NewFileResult writeNewFile(const fs::path& path, std::span<const char> bytes, std::string& error) {
    return writeNewFileShown(path, path, Content(bytes), error);
}

NewFileResult writeNewFileBy(const fs::path& path, const OutputWriter& writer, std::string& error) {
    return writeNewFileShown(path, path, Content(writer), error);
}

} // namespace varne
