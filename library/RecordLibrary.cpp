/*
 * Opens one Qt SQL connection to a record library on SQLite or PostgreSQL, brings its schema up to
 * date and writes downloads into it. The constructor runs openConnection, which for SQLite picks a
 * read-write, read-only or immutable open from file permissions and write-ahead-log state. It then
 * runs prepareSchema, which reads the schema version, refuses one it cannot use, migrates, and for
 * writers runs setup and adds missing indexes. Failures leave through fail, failReadOnly,
 * failMissing or ThrowStatementError, all of which throw. closeUntilUsed drops an SQLite
 * connection and database() reopens it. addDownload writes a download with its tests in one
 * transaction.
 */
#include "library/RecordLibrary.h"

#include "library/ChangeWait.h"
#include "library/LibraryError.h"
#include "library/LibraryStatement.h"
#include "library/RecordSelection.h"
#include "library/Schema.h"
#include "report/files/DownloadSidecar.h"
#include "report/model/RecordFingerprint.h"
#include "report/model/TestTimeText.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif
#include <vector>

namespace varne::library {

namespace {

// Text for a NOT NULL column: never a null QString, which the drivers bind as NULL.
QVariant text(const std::string& value) {
    return value.empty() ? QVariant(QStringLiteral("")) : QVariant(QString::fromStdString(value));
}

QVariant number(double value) {
    // NaN and infinities become a typed null double, so the column gets NULL: number(NaN) binds
    // NULL, number(1.5) binds 1.5.
    return std::isfinite(value) ? QVariant(value) : QVariant(QMetaType::fromType<double>());
}

QString sqlTestTime(const std::optional<TestTime>& time) {
    // No test time gives a null, empty QString; addDownload turns an empty result into a typed
    // NULL.
    return time ? QString::fromStdString(IsoTestTime(*time)) : QString();
}

QString utcText(const QDateTime& time) {
    // Converts to UTC before formatting and writes a literal Z: 15:45:00 at UTC+2 becomes
    // 13:45:00Z of the same day.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

QString localText(const QDateTime& time) {
    return QString::fromStdString(IsoLocalTime(time));
}

std::string fingerprintOf(const TestRecord& record) {
    return RecordFingerprint(record.identityBytes);
}

namespace fs = std::filesystem;

// Whether this user may write `path` as the system answers: its permissions, and a read-only
// mount (which even the superuser may not write).
bool mayWrite(const fs::path& path) {
#ifdef _WIN32
    // A read-only file, or a folder the user may not make files in.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Attributes that cannot be read, as for a path that does not exist, count as not writable.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    // For a file only the read-only attribute decides.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return (attributes & FILE_ATTRIBUTE_READONLY) == 0;
    }
    // A folder is tested by making a file in it: CREATE_NEW refuses an existing name, and
    // FILE_FLAG_DELETE_ON_CLOSE removes the probe when its handle closes.
    const fs::path probe = path / (L".varne-write-" + std::to_wstring(GetCurrentProcessId()));
    const HANDLE made = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (made == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(made);
    return true;
#else
    // W_OK asks the system for write permission as this process, which answers no on a read-only
    // mount as well.
    return ::access(path.c_str(), W_OK) == 0;
#endif
}

fs::path folderOf(const fs::path& file) {
    // A bare name such as lib.db has no parent path, so its folder is the current one.
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

fs::path besideFile(const fs::path& file, const char* suffix) {
    // Appends to the whole name, giving SQLite's side files: lib.db with -wal is lib.db-wal.
    fs::path beside = file;
    beside += suffix;
    return beside;
}

// Whether the SQLite file's header says it is in write-ahead-log mode.
bool inWalMode(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::array<char, 20> header{};
    // A file shorter than the 20 bytes read, or one that cannot be opened, counts as not in
    // write-ahead-log mode.
    if (!in.read(header.data(), header.size())) {
        return false;
    }
    return header[18] == 2 && header[19] == 2;
}

// What SQLite says when the program may not write: SQLITE_READONLY's messages, and
// PostgreSQL's refusal inside a read-only session.
bool saysReadOnly(const QString& detail) {
    // Matched as substrings of the message text, so any message carrying either phrase counts as
    // read-only.
    return detail.contains(QLatin1String("readonly database")) ||
           detail.contains(QLatin1String("read-only transaction"));
}

// The engine's reason alone, as one line: PostgreSQL adds its severity and a hint on further
// lines.
QString firstLineOf(const QSqlError& error) {
    // The database's own text is preferred, and the driver's text is used when it is empty. A
    // leading ERROR: is cut, so "ERROR:  could not create index" followed by a HINT line gives
    // "could not create index".
    QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    text = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (text.startsWith(QLatin1String("ERROR:"))) {
        text = text.mid(6).trimmed();
    }
    return text;
}

} // namespace

// The statements of adding a download, prepared once per connection.
struct RecordLibrary::Statements {
    // Each query is tied to the connection it is built on. statements_ is therefore reset before
    // db_ closes, in the destructor and in closeUntilUsed, and rebuilt on the next addDownload.
    explicit Statements(QSqlDatabase& db)
        : insertDownload(db), insertRecord(db), findRecord(db), insertQuantity(db), insertPoint(db),
          insertSlot(db) {}
    QSqlQuery insertDownload;
    QSqlQuery insertRecord;
    QSqlQuery findRecord;
    QSqlQuery insertQuantity;
    QSqlQuery insertPoint;
    QSqlQuery insertSlot;
};

// The version this object works to is clamped into 1..kSchemaVersion: 0 becomes 1, and anything
// above kSchemaVersion becomes kSchemaVersion. A new UUID in the connection name keeps each
// object's Qt connection apart.
RecordLibrary::RecordLibrary(const LibraryLocation& location, Access access, int schemaVersion)
    : location_(location), dialect_(location.engine),
      knownVersion_(std::clamp(schemaVersion, 1, kSchemaVersion)),
      connectionName_(QStringLiteral("varne-library-") + QUuid::createUuid().toString()) {
    try {
        openConnection(access);
        prepareSchema(access);
    } catch (const LibraryReadOnly&) {
        // The engine refused a write where the file's permissions promised one (a share that
        // maps the superuser to nobody, say): a reader reads the library read-only instead.
        if (access != Access::Read || readOnly_ ||
            location_.engine != LibraryLocation::Engine::SQLite) {
            // Only an SQLite reader that was not yet read-only retries; a writer, a second refusal
            // or PostgreSQL passes the error on.
            throw;
        }
        db_.close();
        // Set before reopening, so sqliteOpenMode skips the write test and takes the read-only or
        // immutable path; the schema is then read again on the new connection.
        readOnly_ = true;
        openDatabase(sqliteOpenMode(Access::Read));
        prepareSchema(access);
    }
}

RecordLibrary::~RecordLibrary() {
    // The prepared queries go first, and the handle is emptied before removeDatabase, since Qt
    // removes a connection cleanly only when no query or QSqlDatabase still refers to it.
    statements_.reset();
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

QSqlDatabase& RecordLibrary::database() {
    // A connection closed by closeUntilUsed is opened again on its next use; if reopening fails,
    // db_ is returned closed and statements on it fail.
    if (closed_) {
        reopen();
    }
    return db_;
}

void RecordLibrary::closeUntilUsed() {
    // Only SQLite connections are closed; a PostgreSQL connection, or one already closed, is left
    // as it is.
    if (location_.engine != LibraryLocation::Engine::SQLite || closed_) {
        return;
    }
    statements_.reset();
    db_.close();
    closed_ = true;
}

bool RecordLibrary::answers() {
    // Goes through database(), so a closed SQLite connection is reopened first; true only when
    // SELECT 1 runs and yields its row.
    QSqlQuery ping(database());
    return ping.exec(QStringLiteral("SELECT 1")) && ping.next();
}

void RecordLibrary::reopen() {
    // A file removed meanwhile is not made again: the statements on the closed connection fail,
    // and the next use tries again.
    std::error_code ec;
    // Checking existence first keeps open() from creating a new empty file. closed_ stays true on
    // failure, so each later use tries again.
    if (!std::filesystem::exists(location_.file, ec) || !db_.open()) {
        return;
    }
    // A new connection of the engine's: it waits for other programs' changes as the first did.
    WaitWhileBusy(db_);
    closed_ = false;
    // Unlike in openDatabase, a failing setup statement is ignored here rather than thrown.
    for (const QString& sql : dialect_.sessionSetup()) {
        QSqlQuery(db_).exec(sql);
    }
    if (reopened_) {
        // Lets whoever set reopened_ redo work tied to the old connection.
        reopened_();
    }
}

void RecordLibrary::fail(const QString& what, const QString& detail) const {
    // A read-only refusal becomes LibraryReadOnly, which the constructor catches to retry
    // read-only. Anything else is a LibraryError, with ": " and the detail only when there is one:
    // fail("cannot be opened", "") ends at "opened".
    if (saysReadOnly(detail)) {
        failReadOnly();
    }
    throw LibraryError("the record library " + location_.describe() + " " + what.toStdString() +
                       (detail.isEmpty() ? std::string() : ": " + detail.toStdString()));
}

void RecordLibrary::failReadOnly() const {
    throw LibraryReadOnly("the record library " + location_.describe() +
                          " is read-only: this program may not write it where it lies, and "
                          "nothing was changed");
}

void RecordLibrary::failMissing(const QString& what) const {
    throw LibraryMissing("the record library " + location_.describe() + " " + what.toStdString() +
                         ": varne get, varne import and varne asset add make it");
}

void RecordLibrary::exec(const QString& sql) {
    QSqlQuery query(db_);
    if (!query.exec(sql)) {
        // Any failure is reported as the library being unusable, with damage told apart by
        // ThrowStatementError.
        ThrowStatementError(location_, "cannot be used", query.lastError());
    }
}

void RecordLibrary::execSetup(const QString& sql) {
    // SQLite gives up on the shared WAL index after some retries when many readers come and go
    // (SQLITE_PROTOCOL, which its busy handler does not see): a moment later it is free again.
    constexpr int kSqliteProtocol = 15;
    constexpr auto kGiveUpAfter = std::chrono::seconds(30);
    const auto start = std::chrono::steady_clock::now();
    ChangeWait wait;
    // Retries only SQLite's protocol error, and only until 30 seconds after the first try, pausing
    // between tries with ChangeWait. Any other error, any PostgreSQL error, or one after the
    // deadline throws at once.
    for (;;) {
        QSqlQuery query(db_);
        if (query.exec(sql)) {
            return;
        }
        const QSqlError error = query.lastError();
        if (location_.engine != LibraryLocation::Engine::SQLite ||
            error.nativeErrorCode() != QString::number(kSqliteProtocol) ||
            std::chrono::steady_clock::now() - start >= kGiveUpAfter) {
            ThrowStatementError(location_, "cannot be used", error);
        }
        wait.pause();
    }
}

void RecordLibrary::openConnection(Access access) {
    // PostgreSQL keeps ReadWrite here; whether its session is read-only is asked of the server
    // after opening.
    SqliteOpen open = SqliteOpen::ReadWrite;
    if (location_.engine == LibraryLocation::Engine::SQLite) {
        std::error_code ec;
        const bool exists = std::filesystem::exists(location_.file, ec);
        // A missing file is an error for readers; a writer creates its folders and lets SQLite
        // create the file.
        if (!exists && access != Access::Write) {
            failMissing(QStringLiteral("does not exist"));
        }
        if (!exists && location_.file.has_parent_path()) {
            std::filesystem::create_directories(location_.file.parent_path(), ec);
            if (ec) {
                // A folder that cannot be created fails with the system's reason.
                fail(QStringLiteral("cannot be created"), QString::fromStdString(ec.message()));
            }
        }
        open = sqliteOpenMode(access);
    }
    // Checked before addDatabase, so the message can name the missing driver.
    if (!QSqlDatabase::isDriverAvailable(dialect_.driverName())) {
        fail(QStringLiteral("cannot be opened"),
             QStringLiteral("the Qt SQL driver %1 is not installed").arg(dialect_.driverName()));
    }
    openDatabase(open);
    if (location_.engine == LibraryLocation::Engine::PostgreSQL) {
        QSqlQuery readOnly(db_);
        // readOnly_ is true only when the query runs and answers on; a failed query leaves it
        // false. A writer on a read-only server fails at once.
        readOnly_ = readOnly.exec(QStringLiteral("SHOW transaction_read_only")) &&
                    readOnly.next() && readOnly.value(0).toString() == QLatin1String("on");
        if (readOnly_ && access != Access::Read) {
            failReadOnly();
        }
    }
}

SqliteOpen RecordLibrary::sqliteOpenMode(Access access) {
    // SQLite keeps its files beside the file a link leads to.
    std::error_code ec;
    // canonical follows links; when it fails, as for a file not yet made, the path is used as
    // given.
    const fs::path resolved = fs::canonical(location_.file, ec);
    const fs::path& file = ec ? location_.file : resolved;
    // Read-write needs a writable folder, where SQLite makes its side files, and a writable file
    // or none yet. Once readOnly_ is set, this never returns ReadWrite.
    if (!readOnly_ && mayWrite(folderOf(file)) && (!fs::exists(file, ec) || mayWrite(file))) {
        // A reader too opens it for writing, which it never does: the last connection to close
        // then takes the write-ahead log in and removes it and the shared-memory file.
        return SqliteOpen::ReadWrite;
    }
    // Only a reader may go on without write access.
    if (access != Access::Read) {
        failReadOnly();
    }
    // Marked so that later opens of this object keep to read-only.
    readOnly_ = true;
    // The header is read only when no program shares the library's memory: closing the file
    // again ends this program's locks on it, which its other connections may be holding.
    if (fs::exists(besideFile(file, "-shm"), ec) || !inWalMode(file)) {
        // SQLite reads it beside its writers, making no file.
        return SqliteOpen::ReadOnly;
    }
    // Read in write-ahead-log mode without its shared memory, which cannot be made here: only
    // as a file that nobody changes, which it is unless a program that may write here starts
    // to; a log left beside it would be left out, and is not.
    if (fs::file_size(besideFile(file, "-wal"), ec) > 0 && !ec) {
        // A log holding changes stops the open; a missing or empty log passes, since file_size
        // then reports an error or zero.
        fail(QStringLiteral("cannot be read where it lies"),
             QStringLiteral("its write-ahead log %1 holds changes that only a program that may "
                            "write in its folder can take in")
                 .arg(QString::fromStdString(besideFile(file, "-wal").string())));
    }
    // No shared-memory file, write-ahead-log mode and no pending log: opened as a file nobody
    // changes.
    return SqliteOpen::Immutable;
}

void RecordLibrary::openDatabase(SqliteOpen open) {
    // An earlier connection of the same name is let go and removed first, so addDatabase makes a
    // fresh one instead of replacing one still held.
    if (db_.isValid()) {
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
    }
    db_ = QSqlDatabase::addDatabase(dialect_.driverName(), connectionName_);
    // The dialect sets the connection's options from the location and the chosen open mode.
    dialect_.configure(db_, location_, open);
    if (!db_.open()) {
        fail(QStringLiteral("cannot be opened"), db_.lastError().text());
    }
    // WaitWhileBusy returns false when the driver gives no SQLite handle, which is reported as the
    // open failing.
    if (location_.engine == LibraryLocation::Engine::SQLite && !WaitWhileBusy(db_)) {
        fail(QStringLiteral("cannot be opened"),
             QStringLiteral("the Qt SQL driver gives no SQLite connection"));
    }
    // A failing session statement throws here, unlike in reopen.
    for (const QString& sql : dialect_.sessionSetup()) {
        exec(sql);
    }
}

// Returns 0 for a library with no tables at all, and the stored version otherwise. Throws for
// tables without a schema_version table, or for a version below 1.
int RecordLibrary::schemaVersion() {
    QSqlQuery tables(db_);
    tables.setForwardOnly(true);
    if (!tables.exec(dialect_.tableNamesQuery())) {
        ThrowStatementError(location_, LibraryStatement::Purpose::Read, tables.lastError());
    }
    bool any = false;
    bool versioned = false;
    while (NextRow(tables, location_)) {
        any = true;
        // The loop reads every row, so a step the engine fails still throws through NextRow even
        // after a match.
        versioned = versioned || tables.value(0).toString() == QLatin1String(kSchemaVersionTable);
    }
    if (!any) {
        return 0;
    }
    if (!versioned) {
        fail(QStringLiteral("is not a record library"),
             QStringLiteral("it holds other tables and no schema version; it is left as it is"));
    }
    QSqlQuery version(db_);
    if (!version.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")) ||
        !NextRow(version, location_)) {
        ThrowStatementError(location_, LibraryStatement::Purpose::Read, version.lastError());
    }
    bool ok = false;
    // An empty schema_version gives a NULL maximum, which ends as missing here whether it fails to
    // convert or converts to 0.
    const int number = version.value(0).toInt(&ok);
    if (!ok || number < 1) {
        fail(QStringLiteral("is not a record library"),
             QStringLiteral("its schema version is missing"));
    }
    return number;
}

void RecordLibrary::prepareSchema(Access access) {
    // The checks run in order, with knownVersion_ 5. Found 6 is newer and refused; found 0 for a
    // reader is missing; found 3 for a reader asks for an upgrade; found 3 for a writer migrates
    // to 5.
    const int found = schemaVersion();
    foundVersion_ = found;
    if (found > knownVersion_) {
        fail(QStringLiteral("was written by a newer program"),
             QStringLiteral("its schema version is %1, this program knows version %2 and leaves "
                            "it unchanged")
                 .arg(found)
                 .arg(knownVersion_));
    }
    if (found == 0 && access != Access::Write) {
        failMissing(QStringLiteral("is empty"));
    }
    if (found < knownVersion_ && access == Access::Read) {
        // Reading changes nothing, and this program's queries want the current schema.
        throw LibraryError(
            QStringLiteral("the record library %1 has the schema version %2 of an earlier "
                           "program, which this one reads once it is upgraded to version %3: "
                           "varne library upgrade does it (as does any command that writes to "
                           "the library)")
                .arg(QString::fromStdString(location_.describe()))
                .arg(found)
                .arg(knownVersion_)
                .toStdString());
    }
    if (found < knownVersion_) {
        migrate(found);
    }
    // Only writers run the dialect's writer setup, through execSetup's retries, and add indexes;
    // readers change nothing.
    if (access != Access::Read) {
        for (const QString& sql : dialect_.writerSetup()) {
            execSetup(sql);
        }
        addMissingIndexes();
    }
}

void RecordLibrary::migrate(int from) {
    // The schema-change transaction keeps migrations of several programs apart; the version is
    // read again inside it.
    if (const auto error = BeginSerial(db_, dialect_.beginSchemaChange())) {
        ThrowStatementError(location_, "cannot be used", *error);
    }
    try {
        // Another program may have done it while this one waited for the lock.
        const int found = schemaVersion();
        if (found > knownVersion_) {
            fail(QStringLiteral("was written by a newer program"),
                 QStringLiteral("its schema version is %1").arg(found));
        }
        const auto steps = SchemaMigrations(dialect_);
        // The steps at index v take the schema from v to v + 1, so from 3 with knownVersion_ 5 the
        // steps at 3 and 4 run.
        for (int version = std::max(found, from); version < knownVersion_; ++version) {
            for (const QString& sql : steps[static_cast<std::size_t>(version)]) {
                QSqlQuery query(db_);
                if (!query.exec(sql)) {
                    fail(QStringLiteral("cannot be created"), query.lastError().text());
                }
            }
            // After the steps from a version v above 0, the version row is set to v + 1; after the
            // steps from 0 no UPDATE runs.
            if (version > 0) {
                exec(QStringLiteral("UPDATE schema_version SET version = %1").arg(version + 1));
            }
        }
        // All steps commit together; any exception, including one from fail, rolls them all back
        // and is rethrown.
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void RecordLibrary::addMissingIndexes() {
    const auto presentIndexes = [this] {
        QSqlQuery names(db_);
        names.setForwardOnly(true);
        if (!names.exec(dialect_.indexNamesQuery())) {
            fail(QStringLiteral("cannot be read"), names.lastError().text());
        }
        QStringList present;
        while (NextRow(names, location_)) {
            present << names.value(0).toString();
        }
        return present;
    };
    // The names of the indexes present, read once before any change.
    const QStringList present = presentIndexes();
    QSqlQuery search(db_);
    // Full-text-search indexes are chosen only when the dialect's query runs and answers 1; a
    // failed query means without them.
    const bool fullTextSearch = search.exec(dialect_.fullTextSearchQuery()) && search.next() &&
                                search.value(0).toInt() == 1;
    // Releases the query's result before the transactions below begin.
    search.finish();
    auto indexes = SchemaIndexes(dialect_, fullTextSearch);
    // A program of an earlier schema version indexes only the tables it knows.
    std::erase_if(indexes,
                  [this](const SchemaIndex& index) { return index.schemaVersion > knownVersion_; });
    // Nothing to do, and no transaction is begun, when every wanted index already exists.
    if (std::all_of(indexes.begin(), indexes.end(), [&](const SchemaIndex& index) {
            return present.contains(QLatin1String(index.name));
        })) {
        return;
    }
    // The columns they want first, in a transaction of their own: on PostgreSQL adding a column
    // locks the table against readers, which then wait for the moment it takes, not for the
    // rows to be filled in after it. Until those are, nothing reads the column.
    if (std::any_of(indexes.begin(), indexes.end(), [&](const SchemaIndex& index) {
            return index.column.table != nullptr && !present.contains(QLatin1String(index.name));
        })) {
        // Missing columns behind missing indexes are added and committed first; addMissingColumn
        // skips a column the table already has.
        if (const auto error = BeginSerial(db_, dialect_.beginSchemaChange())) {
            ThrowStatementError(location_, "cannot be used", *error);
        }
        try {
            for (const SchemaIndex& index : indexes) {
                if (!present.contains(QLatin1String(index.name))) {
                    addMissingColumn(index.column);
                }
            }
            exec(QStringLiteral("COMMIT"));
        } catch (...) {
            QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
            throw;
        }
    }
    // One writer at a time creates them; a large library takes a few seconds, once.
    if (const auto error = BeginSerial(db_, dialect_.beginSchemaChange())) {
        ThrowStatementError(location_, "cannot be used", *error);
    }
    try {
        // Indexes are created in a second serial transaction; one already present is skipped.
        for (const SchemaIndex& index : indexes) {
            if (present.contains(QLatin1String(index.name))) {
                continue;
            }
            if (index.without != nullptr) {
                // An index with a without text is optional: its failure becomes a notice rather
                // than an error.
                addOptionalIndex(index);
                continue;
            }
            for (const QString& sql : index.create) {
                QSqlQuery query(db_);
                if (!query.exec(sql)) {
                    // Any other index that cannot be made fails the whole transaction, which is
                    // rolled back.
                    fail(QStringLiteral("cannot be indexed"), query.lastError().text());
                }
            }
        }
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void RecordLibrary::addMissingColumn(const SchemaColumn& column) {
    // Does nothing for an index with no column to add, or when db_.record already lists the column
    // in that table.
    if (column.table == nullptr ||
        db_.record(QLatin1String(column.table)).contains(QLatin1String(column.name))) {
        return;
    }
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                        .arg(QLatin1String(column.table), QLatin1String(column.name),
                             QLatin1String(column.definition)))) {
        fail(QStringLiteral("cannot be indexed"), query.lastError().text());
    }
}

void RecordLibrary::addOptionalIndex(const SchemaIndex& index) {
    // Its own savepoint: a refused statement ends only its own part of the transaction.
    exec(QStringLiteral("SAVEPOINT optional_index"));
    for (const QString& sql : index.create) {
        QSqlQuery query(db_);
        if (!query.exec(sql)) {
            // On the first refused statement the reason's first line is kept, the query released
            // and only the savepoint rolled back. The index name, reason and without text go to
            // notices_, and the enclosing transaction goes on.
            const QString reason = firstLineOf(query.lastError());
            query.finish();
            exec(QStringLiteral("ROLLBACK TO SAVEPOINT optional_index"));
            notices_.push_back("the record library " + location_.describe() + " has no index " +
                               index.name + " (" + reason.toStdString() + "): " + index.without);
            return;
        }
    }
    // Every statement succeeded, so the savepoint is folded into the transaction.
    exec(QStringLiteral("RELEASE SAVEPOINT optional_index"));
}

AddResult RecordLibrary::addDownload(const DownloadInfo& download,
                                     std::span<const TestRecord> records) {
    // tests counts every record given; newTests counts only those not stored before.
    AddResult result;
    result.tests = records.size();
    database(); // open again when it was closed

    // Prepared on the first use of each connection; statements_ is cleared when the connection
    // closes, so a reopened one prepares again.
    if (!statements_) {
        statements_ = std::make_unique<Statements>(db_);
        Statements& s = *statements_;
        const bool prepared =
            s.insertDownload.prepare(QStringLiteral(
                "INSERT INTO downloads (downloaded_at, local_time, port, handshake, byte_count, "
                "sha256, raw_path) VALUES (?, ?, ?, ?, ?, ?, ?) "
                "ON CONFLICT (sha256, downloaded_at) DO NOTHING RETURNING id")) &&
            s.insertRecord.prepare(QStringLiteral(
                "INSERT INTO records (fingerprint, type_code, subtype_code, option_code, kind, "
                "subkind, tested_at, heading, heading_folded, date_text, result, "
                "first_download_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                "ON CONFLICT (fingerprint) DO NOTHING RETURNING id")) &&
            s.findRecord.prepare(QStringLiteral("SELECT id FROM records WHERE fingerprint = ?")) &&
            s.insertQuantity.prepare(
                QStringLiteral("INSERT INTO quantities (record_id, ordinal, name, value, unit) "
                               "VALUES (?, ?, ?, ?, ?)")) &&
            s.insertPoint.prepare(QStringLiteral(
                "INSERT INTO curve_points (record_id, ordinal, current_a, voltage_v) "
                "VALUES (?, ?, ?, ?)")) &&
            s.insertSlot.prepare(QStringLiteral(
                "INSERT INTO download_records (download_id, slot, record_id) VALUES (?, ?, ?)"));
        if (!prepared) {
            // Cleared so that the next call tries preparing again.
            statements_.reset();
            fail(QStringLiteral("cannot be written"),
                 QStringLiteral("its tables do not take the statements"));
        }
    }
    Statements& s = *statements_;
    // Any statement that fails to run throws through fail, which the catch below answers with a
    // rollback.
    const auto run = [this](QSqlQuery& query) {
        if (!query.exec()) {
            fail(QStringLiteral("cannot be written"), query.lastError().text());
        }
    };

    // The dialect's own begin statement opens the write transaction.
    exec(dialect_.beginWrite());
    try {
        s.insertDownload.bindValue(0, utcText(download.time));
        s.insertDownload.bindValue(1, localText(download.time));
        s.insertDownload.bindValue(2, text(download.port));
        s.insertDownload.bindValue(3,
                                   static_cast<int>(static_cast<std::int8_t>(download.handshake)));
        s.insertDownload.bindValue(4, static_cast<qlonglong>(download.byteCount));
        s.insertDownload.bindValue(5, text(download.sha256));
        s.insertDownload.bindValue(6, download.rawPath.empty()
                                          ? QVariant(QMetaType::fromType<QString>())
                                          : QVariant(QString::fromStdString(download.rawPath)));
        run(s.insertDownload);
        // RETURNING yields no row when ON CONFLICT skipped the insert. A download with the same
        // sha256 and time is stored already, so the transaction is rolled back and alreadyAdded is
        // reported with no new tests.
        if (!NextRow(s.insertDownload, location_, LibraryStatement::Purpose::Write)) {
            s.insertDownload.finish();
            exec(QStringLiteral("ROLLBACK"));
            result.alreadyAdded = true;
            return result;
        }
        const qlonglong downloadId = s.insertDownload.value(0).toLongLong();
        // Finished before the other statements run, releasing its result.
        s.insertDownload.finish();

        // Records in the order of their fingerprints: concurrent writers take the keys' locks
        // in one order and never deadlock.
        std::vector<std::pair<std::string, const TestRecord*>> ordered;
        ordered.reserve(records.size());
        for (const TestRecord& record : records) {
            ordered.emplace_back(fingerprintOf(record), &record);
        }
        std::sort(ordered.begin(), ordered.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });

        for (const auto& [fingerprint, record] : ordered) {
            const TestRecord& r = *record;
            s.insertRecord.bindValue(0, text(fingerprint));
            s.insertRecord.bindValue(1, int{r.type});
            s.insertRecord.bindValue(2, int{r.subtype});
            s.insertRecord.bindValue(3, int{r.option});
            s.insertRecord.bindValue(4, text(r.kind));
            s.insertRecord.bindValue(5, text(r.subkind));
            const QString testedAt = sqlTestTime(r.testedAt);
            // A record with no test time stores NULL rather than empty text.
            s.insertRecord.bindValue(6, testedAt.isEmpty()
                                            ? QVariant(QMetaType::fromType<QString>())
                                            : QVariant(testedAt));
            s.insertRecord.bindValue(7, text(r.heading));
            s.insertRecord.bindValue(8, text(FoldHeading(r.heading)));
            s.insertRecord.bindValue(9, text(r.date));
            s.insertRecord.bindValue(10, text(r.result));
            s.insertRecord.bindValue(11, downloadId);
            run(s.insertRecord);
            qlonglong recordId = 0;
            // A returned id means the record is new: its quantities and curve points are added,
            // with their positions as ordinals.
            if (NextRow(s.insertRecord, location_, LibraryStatement::Purpose::Write)) {
                recordId = s.insertRecord.value(0).toLongLong();
                s.insertRecord.finish();
                ++result.newTests;
                for (std::size_t i = 0; i < r.quantities.size(); ++i) {
                    const Quantity& q = r.quantities[i];
                    s.insertQuantity.bindValue(0, recordId);
                    s.insertQuantity.bindValue(1, static_cast<int>(i));
                    s.insertQuantity.bindValue(2, text(q.name));
                    // Non-finite values are stored as NULL through number.
                    s.insertQuantity.bindValue(3, number(q.value));
                    s.insertQuantity.bindValue(4, text(q.unit));
                    run(s.insertQuantity);
                }
                for (std::size_t i = 0; i < r.curve.size(); ++i) {
                    s.insertPoint.bindValue(0, recordId);
                    s.insertPoint.bindValue(1, static_cast<int>(i));
                    s.insertPoint.bindValue(2, number(r.curve[i].current));
                    s.insertPoint.bindValue(3, number(r.curve[i].voltage));
                    run(s.insertPoint);
                }
            } else {
                // No id means the fingerprint is stored already, from an earlier download or an
                // earlier record of this one; its id is looked up and its data are left unchanged.
                s.insertRecord.finish();
                s.findRecord.bindValue(0, text(fingerprint));
                run(s.findRecord);
                // A record refused by the insert conflict yet not found by the lookup is reported
                // as a failed write.
                if (!NextRow(s.findRecord, location_, LibraryStatement::Purpose::Write)) {
                    fail(QStringLiteral("cannot be written"),
                         QStringLiteral("a record vanished while it was added"));
                }
                recordId = s.findRecord.value(0).toLongLong();
                s.findRecord.finish();
            }
            // Every record, new or not, is linked to this download at its slot.
            s.insertSlot.bindValue(0, downloadId);
            s.insertSlot.bindValue(1, static_cast<int>(r.slot));
            s.insertSlot.bindValue(2, recordId);
            run(s.insertSlot);
        }
        // Sent only when the dialect has such a statement; an empty one means none.
        if (const QString notice = dialect_.downloadAddedNotice(); !notice.isEmpty()) {
            exec(notice);
        }
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // The queries that can hold an unread result are finished before the rollback, and the
        // error is rethrown; insertQuantity, insertPoint and insertSlot return no rows.
        for (QSqlQuery* query : {&s.insertDownload, &s.insertRecord, &s.findRecord}) {
            query->finish();
        }
        QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    return result;
}

} // namespace varne::library
