/*
 * Backs up the record library into a new file that must not exist yet. BackUpLibrary first refuses
 * an output name that is taken, then has PartialCopy create an empty, uniquely named file beside
 * it. An SQLite library is copied with VACUUM INTO; a PostgreSQL one is copied table by table
 * through a cursor inside one read-only snapshot. finishCopy switches the copy to a rollback
 * journal and flushes it to disk, and claimName then moves it to the output name without ever
 * replacing a file. Whenever the copy is not placed, PartialCopy's destructor deletes the
 * temporary file.
 */
#include "library/LibraryBackup.h"

#include "base/PathText.h"
#include "library/AssetSummaries.h"
#include "library/DownloadCounts.h"
#include "library/LibraryError.h"
#include "library/RecordLibrary.h"
#include "library/SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace varne::library {

namespace {

namespace fs = std::filesystem;

// Rows read from a PostgreSQL library at a time.
constexpr int kBatchRows = 500;

// The copy while it is made: a new empty file beside the output, removed with the files SQLite
// keeps beside it unless it took the output's name.
class PartialCopy {
public:
    // Up to 100 names are tried, each built from the process id and a counter. Creation is
    // exclusive (CREATE_NEW, O_EXCL), so an existing file is never reused. Only a name clash moves
    // on to the next attempt; any other failure stops at once and leaves its errno in error_. The
    // file is closed empty, for the copy to fill later.
    explicit PartialCopy(const fs::path& output) {
        // Like every output, the copy makes no directory: a missing one fails the copy.
        const fs::path folder = output.has_parent_path() ? output.parent_path() : fs::path(".");
        // The counter is shared by every backup in the process and is atomic, so two concurrent
        // backups never try the same name.
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
#ifdef _WIN32
            path_ = folder / (".varne-backup-" + std::to_string(GetCurrentProcessId()) + "-" +
                              std::to_string(counter++) + ".tmp");
            const HANDLE made = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
            if (made != INVALID_HANDLE_VALUE) {
                CloseHandle(made);
                error_ = 0;
                return;
            }
            const DWORD failure = GetLastError();
            // Windows errors are mapped to errno values, so the caller can report them through
            // strerror on every platform.
            error_ = failure == ERROR_PATH_NOT_FOUND ? ENOENT
                     : failure == ERROR_FILE_EXISTS  ? EEXIST
                                                     : EACCES;
            if (error_ != EEXIST) {
                return;
            }
#else
            path_ = folder / (".varne-backup-" + std::to_string(::getpid()) + "-" +
                              std::to_string(counter++) + ".tmp");
            const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                ::close(fd);
                error_ = 0;
                return;
            }
            error_ = errno;
            if (errno != EEXIST) {
                return;
            }
#endif
        }
    }
    // The destructor removes files only when this object created the file and the copy was never
    // placed. Along with the file it removes the journal, WAL and shared-memory files that SQLite
    // may leave beside it.
    ~PartialCopy() {
        if (error_ == 0 && !placed_) {
            for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
                fs::path file = path_;
                file += suffix;
                std::error_code ignored;
                fs::remove(file, ignored);
            }
        }
    }
    PartialCopy(const PartialCopy&) = delete;
    PartialCopy& operator=(const PartialCopy&) = delete;

    int error() const {
        return error_;
    }
    const fs::path& path() const {
        return path_;
    }
    void placed() {
        placed_ = true;
    }

private:
    fs::path path_;
    // This stays nonzero until a file is created, so a failed constructor leaves the destructor
    // nothing to remove.
    int error_ = ENOENT;
    bool placed_ = false;
};

// Every write failure names the output path, not the temporary one.
[[noreturn]] void failWrite(const fs::path& output, const std::string& reason) {
    throw LibraryError("the copy " + TextOfPath(output) + " cannot be written: " + reason);
}

void exec(QSqlDatabase& db, const QString& sql, const fs::path& output) {
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        failWrite(output, query.lastError().text().toStdString());
    }
}

// The copy of an SQLite library: the engine's own, of one read transaction.
void copySqlite(RecordLibrary& library, const fs::path& partial, const fs::path& output) {
    // VACUUM INTO writes one consistent copy of the database. SQLite accepts only a target that
    // does not exist or is empty, and the file PartialCopy made is empty.
    QSqlQuery vacuum(library.database());
    if (!vacuum.prepare(QStringLiteral("VACUUM INTO ?"))) {
        failWrite(output, vacuum.lastError().text().toStdString());
    }
    vacuum.addBindValue(SqliteUri(TextOfPath(partial)));
    if (!vacuum.exec()) {
        failWrite(output, vacuum.lastError().text().toStdString());
    }
}

// The names come from the dialect's own query, read forward-only.
QStringList tableNames(QSqlDatabase& db, const SqlDialect& dialect, const fs::path& output) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(dialect.tableNamesQuery())) {
        failWrite(output, query.lastError().text().toStdString());
    }
    QStringList names;
    while (query.next()) {
        names << query.value(0).toString();
    }
    return names;
}

// The copy of a PostgreSQL library: this program's SQLite schema, then every table's rows with
// their ids, all read in one snapshot of the library.
void copyTables(RecordLibrary& library, const fs::path& partial, const fs::path& output) {
    // Opening the empty file as a writable library gives it this program's schema, which the rows
    // are then inserted into.
    LibraryLocation copyLocation;
    copyLocation.file = partial;
    RecordLibrary copy(copyLocation, RecordLibrary::Access::Write);
    QSqlDatabase& to = copy.database();
    QSqlDatabase& from = library.database();
    // The rows come in any order: a child may come before its parent.
    exec(to, QStringLiteral("PRAGMA foreign_keys = OFF"), output);
    // These are the copy's tables. A library table missing from this list stops the backup instead
    // of leaving its rows out of the copy.
    const QStringList known = tableNames(to, copy.dialect(), output);

    const auto failRead = [&library](const QSqlQuery& query) {
        throw LibraryError("the record library " + library.location().describe() +
                           " cannot be read: " + query.lastError().text().toStdString());
    };
    QSqlQuery begin(from);
    // A repeatable-read transaction makes every table read from the same snapshot, so rows added
    // during the backup do not appear in some tables and not others.
    if (!begin.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"))) {
        failRead(begin);
    }
    try {
        const QStringList tables = tableNames(from, library.dialect(), output);
        // All inserts go into one write transaction on the copy, so they commit together or not at
        // all.
        exec(to, QStringLiteral("BEGIN IMMEDIATE"), output);
        for (const QString& table : tables) {
            if (table == QLatin1String("schema_version")) {
                continue; // the copy's own, of the same version
            }
            if (!known.contains(table)) {
                failWrite(output, "the library holds a table this program does not know: " +
                                      table.toStdString());
            }
            // In batches through a cursor: a table of millions of rows never sits in memory.
            QSqlQuery cursor(from);
            // The cursor name is fixed. It is closed after each table, so the next table can
            // declare it again. A cursor without WITH HOLD lives only inside the transaction begun
            // above.
            if (!cursor.exec(QStringLiteral("DECLARE varne_backup NO SCROLL CURSOR FOR "
                                            "SELECT * FROM %1")
                                 .arg(table))) {
                failRead(cursor);
            }
            QSqlQuery insert(to);
            bool prepared = false;
            for (;;) {
                QSqlQuery rows(from);
                rows.setForwardOnly(true);
                // Batches of kBatchRows rows are fetched until one comes back empty. A table of
                // 1000 rows takes three fetches: 500, 500 and 0.
                if (!rows.exec(QStringLiteral("FETCH %1 FROM varne_backup").arg(kBatchRows))) {
                    failRead(rows);
                }
                const QSqlRecord columns = rows.record();
                // The insert is prepared once per table, from the column names of the first fetch,
                // which are known even when it returns no rows. Values bind by position in that
                // same column order, and the ids are copied unchanged.
                if (!prepared) {
                    QStringList names;
                    QStringList marks;
                    for (int i = 0; i < columns.count(); ++i) {
                        names << columns.fieldName(i);
                        marks << QStringLiteral("?");
                    }
                    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                            .arg(table, names.join(QStringLiteral(", ")),
                                                 marks.join(QStringLiteral(", "))))) {
                        failWrite(output, insert.lastError().text().toStdString());
                    }
                    prepared = true;
                }
                int fetched = 0;
                while (rows.next()) {
                    ++fetched;
                    for (int i = 0; i < columns.count(); ++i) {
                        insert.bindValue(i, rows.value(i));
                    }
                    if (!insert.exec()) {
                        failWrite(output, insert.lastError().text().toStdString());
                    }
                }
                if (fetched == 0) {
                    break;
                }
            }
            if (!cursor.exec(QStringLiteral("CLOSE varne_backup"))) {
                failRead(cursor);
            }
        }
        // Made again from the rows copied, whether the library kept them or not (the tests'
        // counts of downloads too: the triggers counted the slots copied after their tests).
        RebuildAssetSummaries(copy);
        RecountDownloads(copy);
        exec(to, QStringLiteral("COMMIT"), output);
        // This only ends the read-only snapshot on the library, so its result is not checked.
        QSqlQuery(from).exec(QStringLiteral("COMMIT"));
    } catch (...) {
        QSqlQuery(to).exec(QStringLiteral("ROLLBACK"));
        QSqlQuery(from).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

// The copy made one file that any program opens where it lies, even read-only, and on disk.
void finishCopy(const fs::path& partial, const fs::path& output) {
    {
        // The copy is opened in its own scope, so it is closed before the file is flushed below.
        LibraryLocation copyLocation;
        copyLocation.file = partial;
        RecordLibrary copy(copyLocation, RecordLibrary::Access::Read);
        exec(copy.database(), QStringLiteral("PRAGMA journal_mode = DELETE"), output);
    }
#ifdef _WIN32
    // FlushFileBuffers needs a handle with write access, which is why the file is opened with
    // GENERIC_WRITE.
    const HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool synced = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    if (!synced) {
        failWrite(output, "the copy could not be put on disk");
    }
#else
    // A read-only descriptor is enough for fsync. errno is saved before close can change it.
    const int fd = ::open(partial.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int failure = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        failWrite(output, std::strerror(failure));
    }
    ::close(fd);
#endif
}

// Gives the copy the output's name unless that is taken; false when it is.
bool claimName(PartialCopy& partial, const fs::path& output) {
#ifdef _WIN32
    // Without MOVEFILE_REPLACE_EXISTING the name is only taken when nothing holds it.
    if (MoveFileExW(partial.path().c_str(), output.c_str(), MOVEFILE_WRITE_THROUGH)) {
        partial.placed();
        return true;
    }
    const DWORD failure = GetLastError();
    if (failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS) {
        return false;
    }
    failWrite(output, "system error " + std::to_string(failure));
#else
    // With RENAME_NOREPLACE the rename fails with EEXIST when the output name appeared after the
    // first check in BackUpLibrary, so no file is ever replaced.
    if (::renameat2(AT_FDCWD, partial.path().c_str(), AT_FDCWD, output.c_str(), RENAME_NOREPLACE) ==
        0) {
        partial.placed();
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    // These errors mean the call or its flag is not supported here, and only they fall back to a
    // link; any other error fails the copy.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) {
        failWrite(output, std::strerror(errno));
    }
    // A file system without renaming that keeps a name: a link does it, and the temporary
    // name goes with the temporary file.
    if (::link(partial.path().c_str(), output.c_str()) == 0) {
        // placed() is not called here, so the destructor removes only the temporary name and
        // leaves the output link to the same data.
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    failWrite(output, std::strerror(errno));
#endif
}

// The table name is spliced into the SQL text, so only the fixed names passed by BackUpLibrary
// reach it.
long long countOf(RecordLibrary& library, const char* table) {
    QSqlQuery query(library.database());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))) ||
        !query.next()) {
        throw LibraryError("the copy " + library.location().describe() +
                           " cannot be read: " + query.lastError().text().toStdString());
    }
    return query.value(0).toLongLong();
}

} // namespace

BackupResult BackUpLibrary(RecordLibrary& library, const fs::path& output) {
    BackupResult result;
    std::error_code ec;
    // symlink_status also counts a dangling symbolic link as taken. The name is checked here
    // before any work, and claimName checks it again when it places the copy.
    if (fs::symlink_status(output, ec).type() != fs::file_type::not_found) {
        result.taken = true;
        return result;
    }
    PartialCopy partial(output);
    if (partial.error() != 0) {
        failWrite(output, std::strerror(partial.error()));
    }
    if (library.dialect().engine() == LibraryLocation::Engine::SQLite) {
        copySqlite(library, partial.path(), output);
    } else {
        copyTables(library, partial.path(), output);
    }
    finishCopy(partial.path(), output);
    // A name taken during the copy also gives taken. The temporary file is then removed as partial
    // goes out of scope.
    if (!claimName(partial, output)) {
        result.taken = true;
        return result;
    }
    LibraryLocation copyLocation;
    copyLocation.file = output;
    // The counts are read from the placed copy, not from the library, so they describe what was
    // actually written.
    RecordLibrary copy(copyLocation, RecordLibrary::Access::Read);
    result.tests = countOf(copy, "records");
    result.assets = countOf(copy, "assets");
    return result;
}

} // namespace varne::library
