#pragma once

#include "library/LibraryLocation.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace varne::library {

// Everything that differs between the two engines, in one place. The schema and every query
// are otherwise the same portable SQL for both.
// The notification channel on which every added download is announced (PostgreSQL).
inline constexpr const char* kDownloadsChannel = "varne_downloads";

// How an SQLite library file is opened: for reading and writing; read-only, beside the programs
// that may be writing it; or as a file nobody changes while it is open (immutable: SQLite then
// needs no lock and no shared-memory file beside it, where none can be made).
enum class SqliteOpen { ReadWrite, ReadOnly, Immutable };

// An SQLite file as a URI, which names exactly that file whatever bytes its name holds.
QString SqliteUri(const std::string& file);

class SqlDialect {
public:
    explicit SqlDialect(LibraryLocation::Engine engine) : engine_(engine) {}

    LibraryLocation::Engine engine() const { return engine_; }
    // The Qt SQL driver.
    QString driverName() const;
    // Host, port, names and options of a new connection: connections give up after 5 s.
    // `open` says how an SQLite file is opened.
    void configure(QSqlDatabase& db, const LibraryLocation& location,
                   SqliteOpen open = SqliteOpen::ReadWrite) const;
    // Statements run once on each opened connection (never writing anything).
    QStringList sessionSetup() const;
    // Statements that make a new database ready for concurrent writers (run once, outside a
    // transaction, by a writer that found a library of the current schema).
    QStringList writerSetup() const;
    // The names of the tables in the database (its current schema).
    QString tableNamesQuery() const;
    // The names of the indexes in the database (on SQLite, and of its tables).
    QString indexNamesQuery() const;
    // Whether the engine can keep the trigram search index (SQLite built with FTS5).
    QString fullTextSearchQuery() const;
    // The statement that tells the library's other users, when the transaction commits, that
    // a download was added (PostgreSQL's NOTIFY on kDownloadsChannel); empty where the engine
    // has no notifications (readers of SQLite look at the latest download instead).
    QString downloadAddedNotice() const;
    // The type of a table's own key, numbered by the engine.
    QString idColumnType() const;
    // Starts a transaction that writes: SQLite takes the write lock at once (waiting at most
    // the busy timeout), so two writers never deadlock upgrading a read lock.
    QString beginWrite() const;
    // Starts a transaction that creates or migrates the schema, one writer at a time.
    QStringList beginSchemaChange() const;
    // Starts a transaction that changes assets, assignments or notes: one such change at a
    // time, so that each reads the state the one before it left.
    QStringList beginEdit() const;
    // `column` compared byte by byte (the order of its UTF-8 bytes), as a range over a
    // prefix of it needs.
    QString byteOrdered(const QString& column) const;
    // The index that serves the lookup of a test by a prefix of its fingerprint, where the
    // fingerprint's own unique index does not (statements to create it; empty where it does).
    QStringList fingerprintPrefixIndex() const;

private:
    LibraryLocation::Engine engine_;
};

} // namespace varne::library
