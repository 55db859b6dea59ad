#pragma once

namespace varne::library {
class RecordLibrary;
}

namespace varne::bench {

// Gives the tests of a benchmark library (ids 1 .. `tests` in the order they were done, test n
// n * 5 minutes after 1 January 2017) the downloads a tester's user makes: a download every 4 to
// 20 tests, each holding the tester's last 30 tests, so that most tests are in two or three
// downloads and some in one or up to seven. Nothing when the library's downloads already hold
// tests. Runs inside the caller's transaction; returns the number of download slots written.
// Throws LibraryError when the library refuses a statement.
long long AddTesterDownloads(library::RecordLibrary& library, long long tests);

} // namespace varne::bench
