#include "library/LibraryStatement.h"

#include "library/ChangeWait.h"
#include "library/LibraryError.h"
#include "library/RecordLibrary.h"

#include <QDateTime>
#include <QSqlError>
#include <algorithm>

namespace varne::library {

LibraryStatement::LibraryStatement(RecordLibrary& library, const QString& sql,
                                   const QVariantList& values, Purpose purpose)
    : library_(library), purpose_(purpose), query_(library.database()) {
    query_.setForwardOnly(true);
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
    return QStringLiteral("the library is damaged: ") +
           (error.databaseText().isEmpty() ? error.text() : error.databaseText());
}

void ThrowStatementError(const LibraryLocation& location, const std::string& failure,
                         const QSqlError& error) {
    const std::string text = "the record library " + location.describe() + " " + failure + ": " +
                             EngineErrorText(error, location.engine).toStdString();
    if (IsLibraryDamage(error, location.engine)) {
        throw LibraryDamaged(text);
    }
    throw LibraryError(text);
}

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

RowInserter::RowInserter(RecordLibrary& library, QString head, std::size_t columns, QString tail)
    : library_(library), head_(std::move(head)), tail_(std::move(tail)), columns_(columns),
      rowsPerStatement_(
          std::max<std::size_t>(1, library.dialect().valuesPerStatement() / columns)) {}

QString RowInserter::statement(std::size_t rows) const {
    return head_ + QLatin1Char(' ') + SqlRows(rows, columns_) + QLatin1Char(' ') + tail_;
}

void RowInserter::add(const QVariantList& row) {
    values_ << row;
    if (static_cast<std::size_t>(values_.size()) < rowsPerStatement_ * columns_) {
        return;
    }
    if (!full_) {
        full_.emplace(library_, statement(rowsPerStatement_));
    }
    full_->run(values_);
    values_.clear();
}

void RowInserter::flush() {
    if (!values_.isEmpty()) {
        WriteStatement(library_, statement(static_cast<std::size_t>(values_.size()) / columns_),
                       values_);
        values_.clear();
    }
}

EditTransaction::EditTransaction(RecordLibrary& library) : library_(library) {
    if (const auto error = BeginSerial(library.database(), library.dialect().beginEdit())) {
        ThrowStatementError(library.location(), LibraryStatement::Purpose::Write, *error);
    }
}

EditTransaction::~EditTransaction() {
    if (open_) {
        QSqlQuery(library_.database()).exec(QStringLiteral("ROLLBACK"));
    }
}

void EditTransaction::commit() {
    QSqlQuery query(library_.database());
    if (!query.exec(QStringLiteral("COMMIT"))) {
        ThrowStatementError(library_.location(), LibraryStatement::Purpose::Write,
                            query.lastError());
    }
    open_ = false;
}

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

QString SqlMarks(std::size_t count) {
    QString out;
    out.reserve(static_cast<qsizetype>(count * 3));
    for (std::size_t i = 0; i < count; ++i) {
        out += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    }
    return out;
}

QString UtcNowText() {
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

} // namespace varne::library
