#pragma once

#include "library/LibraryLocation.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <cstddef>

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

// The start of a transaction that one program at a time runs.
struct SerialBegin {
    // BEGIN IMMEDIATE on SQLite, which takes the write lock at once (waiting for it in the
    // connection's busy handler); BEGIN on PostgreSQL.
    QString begin;
    // PostgreSQL: takes the transaction's lock when no other program holds it, answering
    // whether it did (so that the wait can be told and ended). Empty on SQLite.
    QString tryLock;
};

class SqlDialect {
public:
    explicit SqlDialect(LibraryLocation::Engine engine) : engine_(engine) {}

    LibraryLocation::Engine engine() const { return engine_; }
    // The Qt SQL driver.
    QString driverName() const;
    // Host, port, names and options of a new connection: connecting gives up after 5 s.
    // `open` says how an SQLite file is opened.
    void configure(QSqlDatabase& db, const LibraryLocation& location,
                   SqliteOpen open = SqliteOpen::ReadWrite) const;
    // Statements run once on each opened connection (never writing anything). A statement
    // waits for the locks another program's change holds as long as that change takes.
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
    // Starts a transaction that writes: SQLite takes the write lock at once (waiting in the
    // busy handler), so two writers never deadlock upgrading a read lock.
    QString beginWrite() const;
    // Starts a transaction that creates or migrates the schema, one writer at a time.
    SerialBegin beginSchemaChange() const;
    // Starts a transaction that changes assets, assignments or notes: one such change at a
    // time, so that each reads the state the one before it left.
    SerialBegin beginEdit() const;
    // `column` compared byte by byte (the order of its UTF-8 bytes), as a range over a
    // prefix of it needs.
    QString byteOrdered(const QString& column) const;
    // How many values a statement that reads or writes many rows binds at most: SQLite's
    // driver looks each placeholder up among all of the statement's, so a few each time;
    // PostgreSQL takes thousands, and every statement costs a round trip to the server.
    std::size_t valuesPerStatement() const;
    // Whether a statement that writes many rows takes them as one array of values for each
    // column (PostgreSQL: the server reads one value instead of thousands), else as rows of
    // values.
    bool takesColumnArrays() const;
    // Statements that bring the engine's statistics of `tables` up to date within a transaction
    // that has written many rows to them (empty where the engine needs none): PostgreSQL plans
    // the check of each new row's references by them, and a plan made while a table was empty
    // reads the whole table for each row.
    QStringList refreshStatistics(const QStringList& tables) const;
    // The condition that `column` is one of the values `subquery` gives (a list of a few or of
    // many thousands of keys). PostgreSQL reads them as an array first, guesses they are few,
    // and looks each row up by its key; as `IN` it guesses by the subquery's statistics, and
    // for some thousands of keys joins every row of the tables to them instead.
    QString amongValues(const QString& column, const QString& subquery) const;
    // The index that serves the lookup of a test by a prefix of its fingerprint, where the
    // fingerprint's own unique index does not (statements to create it; empty where it does).
    QStringList fingerprintPrefixIndex() const;

private:
    LibraryLocation::Engine engine_;
};

} // namespace varne::library
