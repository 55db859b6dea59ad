#pragma once

#include "library/RecordSelection.h"
#include "library/TestKey.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varne::library {

class RecordLibrary;

// The tests of a selection read a batch at a time, as often as they are wanted, all in one
// snapshot of the library: a report of a hundred thousand tests never holds them all in memory,
// and reads the same tests each time however other programs write meanwhile. The snapshot lasts
// as long as this object.
class RecordBatches {
public:
    // The tests `filter` selects, in the library's order (SelectRecords's).
    RecordBatches(RecordLibrary& library, const RecordFilter& filter);
    ~RecordBatches();
    RecordBatches(const RecordBatches&) = delete;
    RecordBatches& operator=(const RecordBatches&) = delete;

    // How many tests are read in one batch.
    static constexpr std::size_t kBatchSize = 128;

    std::size_t size() const { return keys_.size(); }

    // Puts the tests in the order of `fingerprints` (read in the snapshot, such as a table's
    // TestListFingerprints); a test not among them comes after those that are.
    void putInOrder(const std::vector<std::string>& fingerprints);

    // Calls `each` with every test in order, read with `detail`; what it is given lasts until it
    // returns. A test gone from the library since (never, inside the snapshot) is
    // a LibraryError, as is a failed read.
    void visit(const std::function<void(const LibraryRecord&)>& each,
               RecordDetail detail = RecordDetail::Full);

private:
    class Snapshot;
    RecordLibrary& library_;
    std::unique_ptr<Snapshot> snapshot_;
    std::vector<TestKey> keys_;
};

} // namespace varne::library
