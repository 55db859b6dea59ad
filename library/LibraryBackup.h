#pragma once

#include <filesystem>

namespace varne::library {

class RecordLibrary;

struct BackupResult {
    bool taken = false; // the name was taken: nothing was written
    long long tests = 0;
    long long assets = 0;
};

// Writes a copy of the library, as it stood at one moment while other programs go on adding to
// it, into the new SQLite file `output`: the copy of an SQLite library is the engine's own
// (VACUUM INTO); a PostgreSQL library's rows are copied table by table, ids kept, into the
// schema this program makes. The copy is made under a temporary name in the output's folder
// and takes its name only when whole; an existing `output` is never replaced (taken). Throws
// LibraryError when the library cannot be read or the copy not written; nothing is left then.
BackupResult BackUpLibrary(RecordLibrary& library, const std::filesystem::path& output);

} // namespace varne::library
