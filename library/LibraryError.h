#pragma once

#include <stdexcept>
#include <string>

namespace varne::library {

// The library cannot be opened, read or written: a missing, damaged or foreign database, a
// schema newer than this program, a refused login, a lock held too long, a full disk. The
// library is left as it was.
class LibraryError : public std::runtime_error {
public:
    explicit LibraryError(const std::string& what) : std::runtime_error(what) {}
};

// The library is not there yet: no SQLite file, or a database without its tables. Opening it
// for reading never makes one.
class LibraryMissing : public LibraryError {
public:
    using LibraryError::LibraryError;
};

// The library may not be written here: a read-only folder, file or mount, a read-only
// PostgreSQL session. A reader opens it read-only instead; a writer is refused.
class LibraryReadOnly : public LibraryError {
public:
    using LibraryError::LibraryError;
};

} // namespace varne::library
