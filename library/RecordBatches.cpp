/*
 * Reads a selection of tests in batches inside one read transaction. The constructor opens the
 * Snapshot before SelectTestKeys runs, so the keys and every later batch see the same state of the
 * library; putInOrder only reorders those keys. visit turns each slice of keys into a record-id
 * filter, reads it with SelectRecords and passes the records to the callback in key order. The
 * Snapshot rolls back when the object is destroyed.
 */
#include "library/RecordBatches.h"

#include "library/LibraryError.h"
#include "library/LibraryStatement.h"
#include "library/RecordLibrary.h"

#include <QSqlQuery>
#include <algorithm>
#include <limits>
#include <unordered_map>

namespace varne::library {

// A read transaction: SQLite keeps the snapshot its first read took until it ends; PostgreSQL
// is asked for one snapshot of the whole transaction.
class RecordBatches::Snapshot {
public:
    explicit Snapshot(RecordLibrary& library) : library_(library) {
        QSqlQuery begin(library.database());
        const bool postgres = library.location().engine == LibraryLocation::Engine::PostgreSQL;
        // PostgreSQL is asked for one read-only snapshot for the whole transaction; SQLite's plain
        // BEGIN takes its snapshot at the first read.
        if (!begin.exec(postgres ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                                 : QStringLiteral("BEGIN"))) {
            ThrowStatementError(library.location(), LibraryStatement::Purpose::Read,
                                begin.lastError());
        }
    }
    // Rolled back, since nothing is written through it; the outcome is not checked.
    ~Snapshot() { QSqlQuery(library_.database()).exec(QStringLiteral("ROLLBACK")); }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

private:
    RecordLibrary& library_;
};

// snapshot_ is declared before keys_, so the transaction is already open when the keys are
// selected.
RecordBatches::RecordBatches(RecordLibrary& library, const RecordFilter& filter)
    : library_(library), snapshot_(std::make_unique<Snapshot>(library)),
      keys_(SelectTestKeys(library, filter)) {}

void RecordBatches::putInOrder(const std::vector<std::string>& fingerprints) {
    std::unordered_map<std::string, std::size_t> place;
    place.reserve(fingerprints.size());
    for (std::size_t i = 0; i < fingerprints.size(); ++i) {
        place.emplace(fingerprints[i], i);
    }
    // A fingerprint not listed sorts after all listed ones, and stable_sort keeps library order
    // among ties: order {B, A} on keys A, B, C gives B, A, C.
    const auto placeOf = [&](const TestKey& key) {
        const auto found = place.find(key.fingerprint);
        return found != place.end() ? found->second : std::numeric_limits<std::size_t>::max();
    };
    std::stable_sort(keys_.begin(), keys_.end(),
                     [&](const TestKey& a, const TestKey& b) { return placeOf(a) < placeOf(b); });
}

RecordBatches::~RecordBatches() = default;

void RecordBatches::visit(const std::function<void(const LibraryRecord&)>& each,
                          RecordDetail detail) {
    for (std::size_t first = 0; first < keys_.size(); first += kBatchSize) {
        // The last batch takes what is left: 300 keys give batches of 128, 128 and 44.
        const std::size_t count = std::min(kBatchSize, keys_.size() - first);
        RecordFilter batch;
        batch.recordIds.emplace();
        batch.recordIds->reserve(count);
        std::unordered_map<std::string, std::size_t> place;
        for (std::size_t i = 0; i < count; ++i) {
            batch.recordIds->push_back(keys_[first + i].recordId);
            place.emplace(keys_[first + i].fingerprint, i);
        }
        std::vector<LibraryRecord> read = SelectRecords(library_, batch, detail);
        std::vector<LibraryRecord*> inOrder(count, nullptr);
        // Records are placed by fingerprint, so the order SelectRecords returns them in does not
        // matter.
        for (LibraryRecord& record : read) {
            if (const auto found = place.find(record.fingerprint); found != place.end()) {
                inOrder[found->second] = &record;
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (inOrder[i] == nullptr) {
                throw LibraryError("the record library " + library_.location().describe() +
                                   " cannot be read: the test " + keys_[first + i].fingerprint +
                                   " is gone");
            }
            each(*inOrder[i]);
        }
    }
}

} // namespace varne::library
