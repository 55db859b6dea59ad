#pragma once

#include <string>
#include <vector>

namespace varne::library {

class RecordLibrary;

// One kind of fault found in a library, and how many rows have it.
struct LibraryProblem {
    long long count = 0;
    std::string text; // "2 assignments name a test that is not in the library"
};

// What a check of a library found: its size, and its faults.
struct LibraryCheckResult {
    long long tests = 0;
    long long assets = 0;
    std::vector<LibraryProblem> problems; // none when the library is sound
};

// Checks the library: the engine's own check of its storage (SQLite's integrity check; on
// PostgreSQL, whose server keeps its storage, the tables of the schema being there), then that
// the rows hold together as the program writes them: every row that names a test, a download,
// an asset, a verdict or a rule names one that is there, every asset's parent is there, every
// assignment keeps its test's time, every verdict is a verdict, every test keeps the count of
// the downloads that held it, the assets' summaries are those of their tests. Reads only;
// throws LibraryError when the library cannot be read.
LibraryCheckResult CheckLibrary(RecordLibrary& library);

} // namespace varne::library
