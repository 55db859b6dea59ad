#pragma once

#include "library/ColumnArrays.h"
#include "library/LibraryLocation.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace varne::library {

class RecordLibrary;

// One statement on the library, prepared, bound and run at once. Throws LibraryError, naming
// the library, when the database refuses it: reading ("cannot be read") or writing ("cannot be
// written"); LibraryDamaged when the engine finds the library damaged.
class LibraryStatement {
public:
    enum class Purpose { Read, Write };
    LibraryStatement(RecordLibrary& library, const QString& sql, const QVariantList& values = {},
                     Purpose purpose = Purpose::Read);

    // The next row: false after the last one. A row the engine fails to read throws, never
    // passing for the end of the rows.
    bool next();
    QVariant value(int column) const { return query_.value(column); }

private:
    [[noreturn]] void fail() const;

    RecordLibrary& library_;
    Purpose purpose_;
    QSqlQuery query_;
};

// Whether the engine's error says that the library itself is damaged (SQLite: a malformed
// database image or a file that is not a database; PostgreSQL: corrupted data or index).
bool IsLibraryDamage(const QSqlError& error, LibraryLocation::Engine engine);

// The engine's error as messages tell it: "the library is damaged: " and the engine's reason
// for damage, else the error's text.
QString EngineErrorText(const QSqlError& error, LibraryLocation::Engine engine);

// The LibraryError of a statement the engine refused (LibraryDamaged for damage): "the record
// library ... cannot be read: ...", or what `failure` says ("cannot be used").
[[noreturn]] void ThrowStatementError(const LibraryLocation& location,
                                      LibraryStatement::Purpose purpose, const QSqlError& error);
[[noreturn]] void ThrowStatementError(const LibraryLocation& location, const std::string& failure,
                                      const QSqlError& error);

// Steps `query` (run on the library at `location`) to its next row: false after the last row.
// A step the engine fails throws as ThrowStatementError, so that a damaged page never passes
// for the end of the rows.
bool NextRow(QSqlQuery& query, const LibraryLocation& location,
             LibraryStatement::Purpose purpose = LibraryStatement::Purpose::Read);

// Runs a statement that writes.
void WriteStatement(RecordLibrary& library, const QString& sql, const QVariantList& values = {});

// A statement prepared once and run again with new values each time (the same statement many
// times in one edit). Throws LibraryError as LibraryStatement.
class PreparedStatement {
public:
    PreparedStatement(RecordLibrary& library, const QString& sql,
                      LibraryStatement::Purpose purpose = LibraryStatement::Purpose::Write);

    void run(const QVariantList& values);
    // As LibraryStatement::next.
    bool next();
    QVariant value(int column) const { return query_.value(column); }
    // Done with this run's rows: the statement no longer holds the transaction open.
    void finish() { query_.finish(); }

private:
    [[noreturn]] void fail() const;

    RecordLibrary& library_;
    LibraryStatement::Purpose purpose_;
    QSqlQuery query_;
};

// Rows added to a table many to a statement, the statement prepared once: `head` is
// "INSERT INTO t (a, b)", `columns` the types of a and b, `tail` what follows the rows (such as
// an ON CONFLICT clause). SQLite takes the rows as values (as many as its valuesPerStatement
// allows); PostgreSQL takes the values of each column as one array, thousands of rows at once.
// add() writes when a statement is full; flush() writes the rest.
class RowInserter {
public:
    RowInserter(RecordLibrary& library, QString head, std::vector<SqlColumn> columns,
                QString tail = {});

    // One row: a value for each column.
    void add(const QVariantList& row);
    void flush();

private:
    QString statement(std::size_t rows) const;
    void write(std::size_t rows);

    RecordLibrary& library_;
    QString head_;
    QString tail_;
    std::vector<SqlColumn> types_;
    bool arrays_;
    std::size_t rowsPerStatement_;
    std::optional<PreparedStatement> full_;
    QVariantList values_;              // as rows
    std::vector<ColumnArray> columns_; // as arrays
    std::size_t rows_ = 0;
};

// A change of assets, assignments or notes, one at a time on the library (see
// SqlDialect::beginEdit): begun by the constructor, undone unless committed.
class EditTransaction {
public:
    explicit EditTransaction(RecordLibrary& library);
    ~EditTransaction();
    EditTransaction(const EditTransaction&) = delete;
    EditTransaction& operator=(const EditTransaction&) = delete;

    void commit();

private:
    RecordLibrary& library_;
    bool open_ = true;
};

// Text for a NOT NULL column: never a null QString, which the drivers bind as NULL.
QVariant SqlText(const std::string& text);
// Text or NULL.
QVariant SqlTextOrNull(const std::string& text);
// " (?, ?, ?)" repeated `rows` times, separated by commas, for rows of `columns` values.
QString SqlRows(std::size_t rows, std::size_t columns);
// "?, ?, ?" for an IN list of `count` values.
QString SqlMarks(std::size_t count);

// The time of a change now, in UTC: "2026-12-10T13:45:00Z".
QString UtcNowText();

// How many values one statement binds at most: well below every engine's limit, and few
// enough that binding them stays cheap (the SQLite driver looks each placeholder up among all
// of the statement's).
inline constexpr std::size_t kValuesPerStatement = 128;

// How many rows one statement of column arrays writes at most (RowInserter on PostgreSQL).
inline constexpr std::size_t kRowsOfArrays = 16384;

} // namespace varne::library
