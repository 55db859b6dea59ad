#pragma once

#include "library/Assignments.h"
#include "library/RecordSelection.h"
#include "library/TestKey.h"

#include <string>
#include <vector>

namespace varne::library {

class RecordLibrary;

// A download that held a test.
struct HoldingDownload {
    std::string time; // as its sidecar has it, with the offset
    std::string port;
    std::string rawPath; // empty when the raw download was not kept
    int slot = 0;        // the directory entry, 0..29
};

// Everything the library knows of one test.
struct TestDetail {
    LibraryRecord test; // with quantities, curve, asset and notes
    std::vector<HoldingDownload> downloads;
    std::vector<AssignmentChange> assignments;
};

// The test in full. Throws LibraryError when the library cannot be read.
TestDetail ReadTestDetail(RecordLibrary& library, const TestKey& key);

} // namespace varne::library
