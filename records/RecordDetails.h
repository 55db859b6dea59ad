#pragma once

#include "library/Assignments.h"
#include "library/RecordSelection.h"

#include <QString>
#include <optional>
#include <vector>

namespace varne::library {
class RecordLibrary;
}

namespace varne::records {

// A download that held a test, as the detail pane lists it.
struct HeldBy {
    QString time; // local time with its offset
    QString port;
    int slot = 0;    // the tester's directory entry, 0..29
    QString rawFile; // empty when no raw file was kept
};

// Everything the detail pane shows of one test.
struct RecordDetails {
    library::LibraryRecord record;                      // with its asset and notes
    std::vector<HeldBy> downloads;                      // oldest first
    std::vector<library::AssignmentChange> assignments; // oldest first
};

// The test of `fingerprint` in full; nothing when the library no longer holds it. Throws
// LibraryError when the library cannot be read.
std::optional<RecordDetails> ReadRecordDetails(library::RecordLibrary& library,
                                               const QString& fingerprint);

} // namespace varne::records
