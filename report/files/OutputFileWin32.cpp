/*
 * Windows versions of the output writers, behind the same header as the POSIX ones.
 * writeOutputFile sends "-" to the standard output handle and reserved device names to
 * WriteInPlace. Any other name is looked up by attributes: a missing one is written as a new file,
 * a directory is refused, and anything else is replaced through a temporary file in the same
 * folder. A new name taken by someone else between the lookup and the move is retried, up to three
 * attempts. Writer-made outputs are made whole in a file under the temp directory, read into
 * memory, then passed through the byte paths.
 */
#include "base/WideText.h"
#include "report/files/OutputFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <io.h>
#include <vector>
#include <windows.h>

namespace varne {

namespace fs = std::filesystem;

namespace {

std::string Describe(const fs::path& path, const std::string& reason) {
    return "cannot write " + Utf8OfWide(path.native()) + ": " + reason;
}

// Formats a Windows error code as UTF-8 text. With FORMAT_MESSAGE_ALLOCATE_BUFFER the system
// allocates `text`, which must go back through LocalFree. An unknown code gives "system error N"
// instead.
std::string SystemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length > 0 ? Utf8OfWide(std::wstring_view(text, length))
                                     : "system error " + std::to_string(code);
    if (text != nullptr) {
        LocalFree(text);
    }
    // Trailing line ends, spaces and dots are trimmed so the text reads well after "cannot write
    // X: ". For example, "Access is denied.\r\n" becomes "Access is denied".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

std::string DescribeSystem(const fs::path& path, DWORD code) {
    return Describe(path, SystemMessage(code));
}

// A handle closed with its owner.
class FileHandle {
public:
    // Takes ownership of `handle` and closes it on destruction. It may hold INVALID_HANDLE_VALUE,
    // and then nothing is closed.
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() { close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    // 0, or the system's error code.
    DWORD close() {
        if (!valid()) {
            return 0;
        }
        const BOOL closed = CloseHandle(handle_);
        // The handle is marked invalid even when CloseHandle fails, so a later close() or the
        // destructor does not close it twice; a second close() returns 0.
        handle_ = INVALID_HANDLE_VALUE;
        return closed ? 0 : GetLastError();
    }

private:
    HANDLE handle_;
};

// 0 when every byte went out, else the system's error code.
DWORD WriteAll(HANDLE handle, std::span<const char> bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        // WriteFile takes a DWORD count, so each call writes at most 1 GiB (1 << 30); a 3 GiB span
        // goes out in three calls.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) {
            return GetLastError();
        }
        // A call that reports success but writes nothing is turned into ERROR_WRITE_FAULT, which
        // keeps the loop from spinning forever.
        if (written == 0) {
            return ERROR_WRITE_FAULT;
        }
        bytes = bytes.subspan(written);
    }
    return 0;
}

bool WriteToStandardOutput(std::span<const char> bytes, std::string& error) {
    // Anything printed earlier through C stdio is flushed first, so it comes out ahead of these
    // bytes, which bypass the C runtime.
    std::fflush(stdout);
    // Bytes go out as they are: no line-end translation of the C runtime.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    // GetStdHandle gives null when the process has no standard output attached, and
    // INVALID_HANDLE_VALUE on failure; both count as closed.
    if (output == INVALID_HANDLE_VALUE || output == nullptr) {
        error = Describe(kStandardOutputName, "standard output is closed");
        return false;
    }
    if (const DWORD failed = WriteAll(output, bytes); failed != 0) {
        error = DescribeSystem("standard output", failed);
        return false;
    }
    return true;
}

// Windows' reserved device names, which name a device in every folder.
bool IsDeviceName(const fs::path& path) {
    // Only the stem is compared, after uppercasing, so "con.txt" and "Nul" both match. COM and LPT
    // match only with one digit 1–9: "COM1" matches, "COM10" and "COM0" do not.
    std::wstring stem = path.stem().native();
    for (wchar_t& c : stem) {
        c = static_cast<wchar_t>(towupper(c));
    }
    if (stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"NUL") {
        return true;
    }
    return stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) &&
           stem[3] >= L'1' && stem[3] <= L'9';
}

// A file of its own beside the target, removed when it goes unless it was put in place.
class TemporaryFile {
public:
    explicit TemporaryFile(const fs::path& directory) : handle_(INVALID_HANDLE_VALUE) {
        // The name combines the process id, the tick count and a counter shared by every instance.
        // CREATE_NEW fails on an existing name, and then the next counter value is tried, up to
        // 100 times. Share mode 0 keeps others from opening the file while it is written.
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::wstring name = L".varne-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                      std::to_wstring(GetTickCount64()) + L"-" +
                                      std::to_wstring(counter++) + L".tmp";
            path_ = directory.empty() ? fs::path(name) : directory / name;
            HANDLE made = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            if (made != INVALID_HANDLE_VALUE) {
                handle_ = made;
                error_ = 0;
                return;
            }
            error_ = GetLastError();
            // Any error other than "exists" ends the attempts at once, with that error kept in
            // error_.
            if (error_ != ERROR_FILE_EXISTS && error_ != ERROR_ALREADY_EXISTS) {
                return;
            }
        }
    }
    ~TemporaryFile() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
        // The file is deleted only if it was actually created (error_ 0) and was not moved onto
        // the target.
        if (!placed_ && error_ == 0) {
            DeleteFileW(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    DWORD creationError() const { return error_; }
    const fs::path& path() const { return path_; }

    // Writes every byte and closes the file: 0, or the system's error code.
    DWORD fill(std::span<const char> bytes) {
        // The bytes are flushed to disk before the handle closes, so the later move or replace
        // puts complete contents under the name. The first failure wins over a close failure.
        DWORD failed = WriteAll(handle_, bytes);
        if (failed == 0 && !FlushFileBuffers(handle_)) {
            failed = GetLastError();
        }
        const BOOL closed = CloseHandle(handle_);
        const DWORD closeError = closed ? 0 : GetLastError();
        // Marking the handle invalid keeps the destructor from closing it a second time.
        handle_ = INVALID_HANDLE_VALUE;
        return failed != 0 ? failed : closeError;
    }
    void placed() { placed_ = true; }

private:
    fs::path path_;
    HANDLE handle_;
    // Nonzero until a creation succeeds, so the destructor never deletes a name this object did
    // not create.
    DWORD error_ = ERROR_FILE_EXISTS;
    bool placed_ = false;
};

// The directory an output goes into must be there: outputs never make directories (only the
// program's own folder is made, by MakeOwnOutputFolder).
bool RequireDirectoryOf(const fs::path& path, const fs::path& shown, std::string& error) {
    const fs::path directory = path.parent_path();
    // Only existence is checked: any attributes, even those of a plain file, let the write go on
    // and fail on its own.
    if (directory.empty() || GetFileAttributesW(directory.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    error = Describe(shown, "the directory " + Utf8OfWide(directory.native()) + " is not there");
    return false;
}

NewFileResult WriteNewFileShown(const fs::path& path, const fs::path& shown,
                                std::span<const char> bytes, std::string& error) {
    // Anything already under the name, of any kind, makes it Taken before any temporary file is
    // made.
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return NewFileResult::Taken;
    }
    if (!RequireDirectoryOf(path, shown, error)) {
        return NewFileResult::Failed;
    }
    TemporaryFile temporary(path.parent_path());
    if (temporary.creationError() != 0) {
        error = DescribeSystem(shown, temporary.creationError());
        return NewFileResult::Failed;
    }
    if (const DWORD failed = temporary.fill(bytes); failed != 0) {
        error = DescribeSystem(shown, failed);
        return NewFileResult::Failed;
    }
    // Without MOVEFILE_REPLACE_EXISTING the name is only taken when nothing holds it.
    if (!MoveFileExW(temporary.path().c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD failed = GetLastError();
        // Both codes mean the name was claimed after the first check; Taken lets writeOutputFile
        // retry it as an existing file.
        if (failed == ERROR_ALREADY_EXISTS || failed == ERROR_FILE_EXISTS) {
            return NewFileResult::Taken;
        }
        error = DescribeSystem(shown, failed);
        return NewFileResult::Failed;
    }
    temporary.placed();
    return NewFileResult::Written;
}

bool ReplaceRegularFile(const fs::path& path, DWORD attributes, const fs::path& shown,
                        std::span<const char> bytes, std::string& error) {
    // A read-only file stays as it is, as a command prompt's ">" leaves it.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        error = DescribeSystem(shown, ERROR_ACCESS_DENIED);
        return false;
    }
    TemporaryFile temporary(path.parent_path());
    if (temporary.creationError() != 0) {
        error = DescribeSystem(shown, temporary.creationError());
        return false;
    }
    if (const DWORD failed = temporary.fill(bytes); failed != 0) {
        error = DescribeSystem(shown, failed);
        return false;
    }
    // ReplaceFileW keeps the file's attributes and security; where the file system cannot,
    // a plain replacing move does the same in one step.
    if (!ReplaceFileW(path.c_str(), temporary.path().c_str(), nullptr,
                      REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) &&
        !MoveFileExW(temporary.path().c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // If both calls fail, the error reported is the one left by MoveFileExW.
        error = DescribeSystem(shown, GetLastError());
        return false;
    }
    // The temporary name now belongs to the target, so the destructor must not delete it.
    temporary.placed();
    return true;
}

bool WriteInPlace(const fs::path& path, const fs::path& shown, std::span<const char> bytes,
                  std::string& error) {
    // OPEN_EXISTING keeps this from creating a file, and read/write sharing lets others that hold
    // the device open keep it.
    FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        error = DescribeSystem(shown, GetLastError());
        return false;
    }
    // The write error, if any, is reported ahead of a close error, but the handle is closed in
    // either case.
    DWORD failed = WriteAll(file.get(), bytes);
    const DWORD closed = file.close();
    if (failed != 0 || closed != 0) {
        error = DescribeSystem(shown, failed != 0 ? failed : closed);
        return false;
    }
    return true;
}

} // namespace

bool IsStandardOutputName(const fs::path& path) {
    // The whole native path must be exactly "-": "./-" or "dir/-" names a file.
    return path.native() == L"-";
}

bool IsStandardOutput(const fs::path& path) {
    if (IsStandardOutputName(path)) {
        return true;
    }
    // Two names are the same file when the volume serial number and the 64-bit file index agree. A
    // pipe or console on standard output gives no such information, and the function returns
    // false.
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    BY_HANDLE_FILE_INFORMATION outputInfo{};
    if (output == INVALID_HANDLE_VALUE || output == nullptr ||
        !GetFileInformationByHandle(output, &outputInfo)) {
        return false;
    }
    // Access 0 only queries the file. FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened, and
    // full sharing keeps the open from clashing with other holders.
    FileHandle target(CreateFileW(path.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION targetInfo{};
    return target.valid() && GetFileInformationByHandle(target.get(), &targetInfo) &&
           outputInfo.dwVolumeSerialNumber == targetInfo.dwVolumeSerialNumber &&
           outputInfo.nFileIndexHigh == targetInfo.nFileIndexHigh &&
           outputInfo.nFileIndexLow == targetInfo.nFileIndexLow;
}

std::string OutputDisplayName(const fs::path& path) {
    if (IsStandardOutputName(path)) {
        return "standard output";
    }
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    // If the absolute path cannot be built, the path is shown as given.
    return Utf8OfWide((ec ? path : absolute).native());
}

bool writeOutputFile(const fs::path& path, std::span<const char> bytes, std::string& error) {
    if (IsStandardOutputName(path)) {
        return WriteToStandardOutput(bytes, error);
    }
    // Device names are checked before attributes because they exist in every folder; writing them
    // is never a replace.
    if (IsDeviceName(path)) {
        return WriteInPlace(path, path, bytes, error);
    }
    // A new name that another program takes in the meantime is then written as an existing
    // file: the loop comes round again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD failed = GetLastError();
            // Any error other than "not found" stops the write, for example access denied on the
            // folder.
            if (failed != ERROR_FILE_NOT_FOUND && failed != ERROR_PATH_NOT_FOUND) {
                error = DescribeSystem(path, failed);
                return false;
            }
            switch (WriteNewFileShown(path, path, bytes, error)) {
            case NewFileResult::Written:
                return true;
            case NewFileResult::Failed:
                return false;
            case NewFileResult::Taken:
                // The name appeared after the lookup; the next attempt sees its attributes and
                // replaces it as an existing file.
                continue;
            }
        }
        // Directories are refused; everything else that exists reaches ReplaceRegularFile, which
        // refuses read-only files.
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            error = DescribeSystem(path, ERROR_DIRECTORY);
            return false;
        }
        return ReplaceRegularFile(path, attributes, path, bytes, error);
    }
    // Reached only after three Taken results in a row.
    error = Describe(path, "another program keeps taking the name");
    return false;
}

NewFileResult writeNewFile(const fs::path& path, std::span<const char> bytes, std::string& error) {
    return WriteNewFileShown(path, path, bytes, error);
}

namespace {

// A made output is made whole in a temporary file of its own (removed when closed), then
// written as bytes at hand are: what fails or stops on the way writes nothing.
bool WriteMade(const fs::path& shown, const OutputWriter& writer, std::string& error,
               const std::function<void(std::span<const char>)>& write) {
    // GetTempFileNameW with unique 0 creates an empty file, so the name must be deleted if the
    // open fails. _O_TEMPORARY makes the runtime delete the file when `fd` closes.
    wchar_t directory[MAX_PATH + 1] = {};
    wchar_t name[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH + 1, directory) == 0 ||
        GetTempFileNameW(directory, L"vrn", 0, name) == 0) {
        error = DescribeSystem(shown, GetLastError());
        return false;
    }
    const int fd = _wopen(name, _O_RDWR | _O_BINARY | _O_TRUNC | _O_TEMPORARY);
    if (fd < 0) {
        error = Describe(shown, std::strerror(errno));
        DeleteFileW(name);
        return false;
    }
    // The writer writes to the fd. The size comes from seeking to the end, and the content is then
    // read from the start in chunks of at most 1 MiB. A read that returns 0 before the size is
    // reached becomes EIO. The whole output is held in memory.
    int failed = writer(fd);
    std::vector<char> bytes;
    if (failed == 0) {
        const __int64 size = _lseeki64(fd, 0, SEEK_END);
        if (size < 0 || _lseeki64(fd, 0, SEEK_SET) != 0) {
            failed = errno;
        } else {
            bytes.resize(static_cast<std::size_t>(size));
            std::size_t done = 0;
            while (failed == 0 && done < bytes.size()) {
                const unsigned chunk =
                    static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
                const int n = _read(fd, bytes.data() + done, chunk);
                if (n <= 0) {
                    failed = n < 0 ? errno : EIO;
                } else {
                    done += static_cast<std::size_t>(n);
                }
            }
        }
    }
    // Closing also removes the temporary file, whether or not making succeeded.
    _close(fd);
    if (failed != 0) {
        error = Describe(shown, std::strerror(failed));
        return false;
    }
    // `write` runs only when every byte was made and read back, so a failing writer leaves every
    // output untouched.
    write(bytes);
    return true;
}

} // namespace

bool writeOutputFileBy(const fs::path& path, const OutputWriter& writer, std::string& error) {
    // Stays false when making fails. `error` is then set by WriteMade; otherwise writeOutputFile
    // sets it.
    bool written = false;
    WriteMade(path, writer, error,
              [&](std::span<const char> bytes) { written = writeOutputFile(path, bytes, error); });
    return written;
}

NewFileResult writeNewFileBy(const fs::path& path, const OutputWriter& writer, std::string& error) {
    // Nothing is made for a name already taken.
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return NewFileResult::Taken;
    }
    NewFileResult result = NewFileResult::Failed;
    WriteMade(path, writer, error,
              [&](std::span<const char> bytes) { result = writeNewFile(path, bytes, error); });
    return result;
}

} // namespace varne
