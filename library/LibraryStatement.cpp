/*
 * Runs SQL against a record library and turns engine failures into LibraryError, or into
 * LibraryDamaged when the engine reports a damaged store. LibraryStatement runs a statement once
 * on construction and then yields rows; PreparedStatement prepares once and runs many times.
 * RowInserter holds rows and writes them in batches through both. EditTransaction wraps a serial
 * transaction whose commit first refreshes the summaries of the assets the library reports as
 * changed inside it. The remaining functions build placeholders, parameter values and timestamps
 * for these statements.
 */
#include "library/LibraryStatement.h"

#include "library/AssetSummaries.h"
#include "library/ChangeWait.h"
#include "library/InlineValues.h"
#include "library/LibraryError.h"
#include "library/RecordLibrary.h"

#include <QDateTime>
#include <QSqlError>
#include <algorithm>

namespace varne::library {

// The query runs in the constructor, so a statement that cannot run throws before any row is read.
// Values are bound by position: the first value goes to the first '?'.
LibraryStatement::LibraryStatement(RecordLibrary& library, const QString& sql,
                                   const QVariantList& values, Purpose purpose)
    : library_(library), purpose_(purpose), query_(library.database()) {
    query_.setForwardOnly(true);
    if (library.dialect().engine() == LibraryLocation::Engine::PostgreSQL) {
        // Run once: its values written in, as the driver would write them into the EXECUTE of a
        // prepared statement, saving the round trips of preparing and deallocating it.
        if (const auto inlined = InlineValues(sql, values, *query_.driver())) {
            if (!query_.exec(*inlined)) {
                fail();
            }
            return;
        }
    }
    // Reached on SQLite, or on PostgreSQL when InlineValues returns nothing; the statement is then
    // prepared and its values bound.
    if (!query_.prepare(sql)) {
        fail();
    }
    for (int i = 0; i < values.size(); ++i) {
        query_.bindValue(i, values[i]);
    }
    if (!query_.exec()) {
        fail();
    }
}

bool LibraryStatement::next() {
    return NextRow(query_, library_.location(), purpose_);
}

void LibraryStatement::fail() const {
    ThrowStatementError(library_.location(), purpose_, query_.lastError());
}

bool IsLibraryDamage(const QSqlError& error, LibraryLocation::Engine engine) {
    if (!error.isValid()) {
        return false;
    }
    const QString code = error.nativeErrorCode();
    if (engine == LibraryLocation::Engine::PostgreSQL) {
        // SQLSTATE data_corrupted and index_corrupted.
        return code == QLatin1String("XX001") || code == QLatin1String("XX002");
    }
    // SQLite's result codes, extended or not: SQLITE_CORRUPT and SQLITE_NOTADB.
    constexpr int kCorrupt = 11;
    constexpr int kNotADatabase = 26;
    bool numeric = false;
    // Extended codes keep the primary code in their low byte, so 267 masked with 0xff gives 11 and
    // counts as corrupt. A code that is neither of these, or is not a number, falls back to the
    // engine's message text.
    const int primary = code.toInt(&numeric) & 0xff;
    if (numeric && (primary == kCorrupt || primary == kNotADatabase)) {
        return true;
    }
    const QString text = error.databaseText();
    return text.contains(QLatin1String("malformed"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("not a database"), Qt::CaseInsensitive);
}

void ThrowStatementError(const LibraryLocation& location, LibraryStatement::Purpose purpose,
                         const QSqlError& error) {
    ThrowStatementError(
        location,
        purpose == LibraryStatement::Purpose::Read ? "cannot be read" : "cannot be written", error);
}

QString EngineErrorText(const QSqlError& error, LibraryLocation::Engine engine) {
    if (!IsLibraryDamage(error, engine)) {
        return error.text();
    }
    // The engine's own message is used when it has one; otherwise the driver's text is the
    // fallback.
    return QStringLiteral("the library is damaged: ") +
           (error.databaseText().isEmpty() ? error.text() : error.databaseText());
}

void ThrowStatementError(const LibraryLocation& location, const std::string& failure,
                         const QSqlError& error) {
    const std::string text = "the record library " + location.describe() + " " + failure + ": " +
                             EngineErrorText(error, location.engine).toStdString();
    // Damage throws the narrower LibraryDamaged, so callers can tell a damaged library from other
    // failures.
    if (IsLibraryDamage(error, location.engine)) {
        throw LibraryDamaged(text);
    }
    throw LibraryError(text);
}

// query.next() returns false both at the end of the rows and on failure, so the last error tells
// the two apart.
bool NextRow(QSqlQuery& query, const LibraryLocation& location, LibraryStatement::Purpose purpose) {
    if (query.next()) {
        return true;
    }
    if (query.lastError().isValid()) {
        ThrowStatementError(location, purpose, query.lastError());
    }
    return false;
}

void WriteStatement(RecordLibrary& library, const QString& sql, const QVariantList& values) {
    LibraryStatement(library, sql, values, LibraryStatement::Purpose::Write);
}

PreparedStatement::PreparedStatement(RecordLibrary& library, const QString& sql,
                                     LibraryStatement::Purpose purpose)
    : library_(library), purpose_(purpose), query_(library.database()) {
    query_.setForwardOnly(true);
    if (!query_.prepare(sql)) {
        fail();
    }
}

void PreparedStatement::run(const QVariantList& values) {
    for (qsizetype i = 0; i < values.size(); ++i) {
        query_.bindValue(static_cast<int>(i), values[i]);
    }
    if (!query_.exec()) {
        fail();
    }
}

bool PreparedStatement::next() {
    return NextRow(query_, library_.location(), purpose_);
}

void PreparedStatement::fail() const {
    ThrowStatementError(library_.location(), purpose_, query_.lastError());
}

// Engines that take column arrays insert kRowsOfArrays rows per statement. Others fit as many rows
// as the dialect's value limit allows, and at least one: a limit of 999 values with 4 columns
// gives 249 rows per statement.
RowInserter::RowInserter(RecordLibrary& library, QString head, std::vector<SqlColumn> columns,
                         QString tail)
    : library_(library), head_(std::move(head)), tail_(std::move(tail)), types_(std::move(columns)),
      arrays_(library.dialect().takesColumnArrays()),
      rowsPerStatement_(arrays_ ? kRowsOfArrays
                                : std::max<std::size_t>(1, library.dialect().valuesPerStatement() /
                                                               types_.size())) {
    if (arrays_) {
        for (const SqlColumn type : types_) {
            columns_.emplace_back(type);
        }
    }
}

// Without arrays, 2 rows of 3 columns give head VALUES (?, ?, ?), (?, ?, ?) tail. With arrays
// there is one '?' per column, each holding every row's value cast to its array type, and unnest
// spreads them back into rows.
QString RowInserter::statement(std::size_t rows) const {
    if (!arrays_) {
        return head_ + QStringLiteral(" VALUES ") + SqlRows(rows, types_.size()) +
               QLatin1Char(' ') + tail_;
    }
    QStringList arrays;
    for (const SqlColumn type : types_) {
        arrays << QStringLiteral("CAST(? AS %1)").arg(ArrayTypeName(type));
    }
    return head_ + QStringLiteral(" SELECT * FROM unnest(") + arrays.join(QStringLiteral(", ")) +
           QStringLiteral(") ") + tail_;
}

// A row's values go in column order; a row shorter than the columns adds invalid values for the
// missing ones. Reaching rowsPerStatement writes the batch at once, while a shorter last batch
// waits for flush.
void RowInserter::add(const QVariantList& row) {
    if (arrays_) {
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            columns_[i].add(row.value(static_cast<qsizetype>(i)));
        }
    } else {
        values_ << row;
    }
    if (++rows_ == rowsPerStatement_) {
        write(rows_);
    }
}

// Must be called after the last add, because rows held back are written only here or when a batch
// fills.
void RowInserter::flush() {
    if (rows_ > 0) {
        write(rows_);
    }
}

// The held values are moved out and rows_ is reset before the write, so a failed write does not
// leave them to be written a second time.
void RowInserter::write(std::size_t rows) {
    QVariantList values;
    if (arrays_) {
        for (ColumnArray& column : columns_) {
            values << column.take();
        }
    } else {
        values.swap(values_);
    }
    rows_ = 0;
    // Every statement of arrays is the same; of rows, the full one is.
    if (arrays_ || rows == rowsPerStatement_) {
        if (!full_) {
            full_.emplace(library_, statement(rows));
        }
        full_->run(values);
        return;
    }
    WriteStatement(library_, statement(rows), values);
}

// Changed assets left from an earlier edit that never committed are dropped, so the commit
// refreshes only those changed in this edit.
EditTransaction::EditTransaction(RecordLibrary& library) : library_(library) {
    library.takeChangedAssets(); // of an edit before that did not commit
    if (const auto error = BeginSerial(library.database(), library.dialect().beginEdit())) {
        ThrowStatementError(library.location(), LibraryStatement::Purpose::Write, *error);
    }
}

// An edit that was not committed, because of an exception or a failed COMMIT, is rolled back and
// its changed assets are dropped. Errors from the ROLLBACK itself are not reported.
EditTransaction::~EditTransaction() {
    if (open_) {
        library_.takeChangedAssets();
        QSqlQuery(library_.database()).exec(QStringLiteral("ROLLBACK"));
    }
}

// The summaries are refreshed inside the transaction, before COMMIT, so they commit together with
// the edits. open_ is cleared only after a successful COMMIT, which leaves a failed commit to the
// destructor's rollback.
void EditTransaction::commit() {
    RefreshAssetSummaries(library_, library_.takeChangedAssets());
    QSqlQuery query(library_.database());
    if (!query.exec(QStringLiteral("COMMIT"))) {
        ThrowStatementError(library_.location(), LibraryStatement::Purpose::Write,
                            query.lastError());
    }
    open_ = false;
}

// Empty text becomes an empty string value, whereas SqlTextOrNull below turns it into SQL NULL.
QVariant SqlText(const std::string& text) {
    return text.empty() ? QVariant(QStringLiteral("")) : QVariant(QString::fromStdString(text));
}

QVariant SqlTextOrNull(const std::string& text) {
    return text.empty() ? QVariant(QMetaType::fromType<QString>())
                        : QVariant(QString::fromStdString(text));
}

QString SqlRows(std::size_t rows, std::size_t columns) {
    const QString row = QStringLiteral("(") + SqlMarks(columns) + QStringLiteral(")");
    QString out;
    out.reserve(static_cast<qsizetype>(rows * (static_cast<std::size_t>(row.size()) + 2)));
    for (std::size_t i = 0; i < rows; ++i) {
        if (i > 0) {
            out += QStringLiteral(", ");
        }
        out += row;
    }
    return out;
}

// A count of 0 gives an empty string; a count of 3 gives "?, ?, ?".
QString SqlMarks(std::size_t count) {
    QString out;
    out.reserve(static_cast<qsizetype>(count * 3));
    for (std::size_t i = 0; i < count; ++i) {
        out += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    }
    return out;
}

// UTC to the second, ending in a literal Z.
QString UtcNowText() {
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

} // namespace varne::library
