#pragma once

#include "library/LibraryLocation.h"
#include "library/Schema.h"
#include "library/SqlDialect.h"
#include "report/model/TestRecord.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace varne::library {

// One download as the library keeps it. A download is identified by the SHA-256 of its
// payload and its time (whole seconds): adding the same download twice adds nothing.
struct DownloadInfo {
    QDateTime time; // the sidecar's time, or the file's modification time
    std::string port;
    std::uint8_t handshake = 7;
    std::uint64_t byteCount = 0;
    std::string sha256; // lower-case hex of the payload
    std::string rawPath;
};

struct AddResult {
    std::size_t tests = 0;    // tests the download held
    std::size_t newTests = 0; // of them, tests the library did not hold before
    bool alreadyAdded = false;
};

// The record library: every test ever downloaded, each once, in an SQLite file or a
// PostgreSQL database. Every method throws LibraryError when the database fails; a failed
// write leaves the library as it was.
class RecordLibrary {
public:
    enum class Access {
        Read,  // the library must exist; nothing is created or changed
        Write, // an absent library is created (the SQLite file and its directory too)
        Edit,  // the library must exist, and is written (assets, assignments, notes)
    };

    // Opens the library, creating or migrating its schema as needed. A schema newer than this
    // program, or a database holding something else, is refused and left untouched. Reading
    // changes nothing: a library of an earlier schema is refused for reading until a writer has
    // upgraded it, and a library the program may not write (a read-only folder, file or
    // mount; a read-only PostgreSQL session) is read as it is, and refused for writing.
    // `schemaVersion` is the version this program works with: kSchemaVersion, or an earlier
    // one to make and check libraries as an earlier program did.
    RecordLibrary(const LibraryLocation& location, Access access,
                  int schemaVersion = kSchemaVersion);
    ~RecordLibrary();
    RecordLibrary(const RecordLibrary&) = delete;
    RecordLibrary& operator=(const RecordLibrary&) = delete;

    // Adds a download and the tests it held, in one transaction.
    AddResult addDownload(const DownloadInfo& download, std::span<const TestRecord> records);

    const LibraryLocation& location() const { return location_; }
    // Whether the library was opened for reading where the program may not write it.
    bool readOnly() const { return readOnly_; }
    // The schema version found on opening (before a writer upgraded it).
    int foundSchemaVersion() const { return foundVersion_; }
    const SqlDialect& dialect() const { return dialect_; }
    // The connection; opened again first when closeUntilUsed() closed it.
    QSqlDatabase& database();
    // Closes an SQLite library's connection until database() is next called (a PostgreSQL
    // connection stays open). The locks SQLite takes on the file, its -wal and its -shm are the
    // process's: any other code of the process that opens and closes one of them (a file dialog
    // reading each file's type) ends them unseen, and a connection kept open across that may
    // then read an old snapshot, or a torn library, once other programs write. A program that
    // reads the library for a long time closes its connection between uses.
    void closeUntilUsed();
    // Whether the connection still answers: a server may end one kept open between uses.
    bool answers();
    // The assets whose tests, assignments or verdicts the edit under way changed: their kept
    // summaries (AssetSummaries.h) are made again when it commits, and forgotten when it does
    // not.
    void noteAssetsChanged(std::span<const std::int64_t> assetIds) {
        changedAssets_.insert(assetIds.begin(), assetIds.end());
    }
    std::vector<std::int64_t> takeChangedAssets() {
        std::vector<std::int64_t> ids(changedAssets_.begin(), changedAssets_.end());
        changedAssets_.clear();
        return ids;
    }
    // What opening found that the user should know though the program goes on: an index that
    // only speeds queries up and could not be added, why, and what the program does without it.
    const std::vector<std::string>& notices() const { return notices_; }
    // Called each time database() opens the connection again (to close it when done).
    void setReopened(std::function<void()> reopened) { reopened_ = std::move(reopened); }

private:
    struct Statements;

    void openConnection(Access access);
    void openDatabase(SqliteOpen open);
    SqliteOpen sqliteOpenMode(Access access);
    [[noreturn]] void failReadOnly() const;
    void reopen();
    void prepareSchema(Access access);
    int schemaVersion();
    void migrate(int from);
    void addMissingIndexes();
    void addOptionalIndex(const SchemaIndex& index);
    // The column that an index wants, added where its table lacks it.
    void addMissingColumn(const SchemaColumn& column);
    void exec(const QString& sql);
    // exec() of a setting a writer makes, tried again while SQLite is busy with its WAL index.
    void execSetup(const QString& sql);
    [[noreturn]] void fail(const QString& what, const QString& detail) const;
    [[noreturn]] void failMissing(const QString& what) const;

    LibraryLocation location_;
    SqlDialect dialect_;
    int knownVersion_;
    int foundVersion_ = 0;
    bool readOnly_ = false;
    QString connectionName_;
    QSqlDatabase db_;
    std::unique_ptr<Statements> statements_;
    bool closed_ = false;
    std::function<void()> reopened_;
    std::set<std::int64_t> changedAssets_;
    std::vector<std::string> notices_;
};

} // namespace varne::library
