#pragma once

#include <QStringList>

namespace varne::library {

class RecordLibrary;

// What a library holds, at a glance. Each throws LibraryError when the library cannot be read.

// The tests of the library, and how many of them belong to an asset.
struct TestTally {
    qlonglong tests = 0;
    qlonglong assigned = 0;
};
TestTally TallyTests(RecordLibrary& library);

// The number of tests, counted on its own.
qlonglong CountTests(RecordLibrary& library);

// The id of the test added last; 0 for an empty library.
qlonglong LastTestId(RecordLibrary& library);

// The kinds of test the library holds, each once, in the kinds' order.
QStringList KindsPresent(RecordLibrary& library);

// The id of the download added last; 0 for none. A new id means another download was added.
qlonglong LatestDownloadId(RecordLibrary& library);

} // namespace varne::library
