#include "library/LibraryStatement.h"

#include "library/LibraryError.h"
#include "library/RecordLibrary.h"

#include <QDateTime>
#include <QSqlError>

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

void LibraryStatement::fail() const {
    throw LibraryError("the record library " + library_.location().describe() +
                       (purpose_ == Purpose::Read ? " cannot be read: " : " cannot be written: ") +
                       query_.lastError().text().toStdString());
}

void WriteStatement(RecordLibrary& library, const QString& sql, const QVariantList& values) {
    LibraryStatement(library, sql, values, LibraryStatement::Purpose::Write);
}

EditTransaction::EditTransaction(RecordLibrary& library) : library_(library) {
    const QStringList begin = library.dialect().beginEdit();
    for (qsizetype i = 0; i < begin.size(); ++i) {
        QSqlQuery query(library.database());
        if (!query.exec(begin[i])) {
            if (i > 0) { // the transaction had begun
                QSqlQuery(library.database()).exec(QStringLiteral("ROLLBACK"));
            }
            throw LibraryError("the record library " + library.location().describe() +
                               " cannot be written: " + query.lastError().text().toStdString());
        }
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
        throw LibraryError("the record library " + library_.location().describe() +
                           " cannot be written: " + query.lastError().text().toStdString());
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
