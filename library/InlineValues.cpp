#include "library/InlineValues.h"

#include <QSqlField>

namespace varne::library {

namespace {

// As the drivers bind a value: a null QString is NULL too.
bool isSqlNull(const QVariant& value) {
    return value.isNull() ||
           (value.metaType() == QMetaType::fromType<QString>() && value.toString().isNull());
}

QString literalOf(const QVariant& value, const QSqlDriver& driver) {
    if (isSqlNull(value)) {
        return QStringLiteral("NULL");
    }
    QSqlField field(QString(), value.metaType());
    field.setValue(value);
    return driver.formatValue(field);
}

} // namespace

std::optional<QString> InlineValues(const QString& sql, const QVariantList& values,
                                    const QSqlDriver& driver) {
    QString out;
    out.reserve(sql.size() + values.size() * 8);
    qsizetype next = 0;
    QChar quote; // the quote of the text or name the statement is in, if any
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar(); // a doubled quote ends and begins again: the same text
            }
            out += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char('?')) {
            if (next == values.size()) {
                return std::nullopt;
            }
            out += literalOf(values[next++], driver);
        } else {
            out += c;
        }
    }
    if (next != values.size() || !quote.isNull()) {
        return std::nullopt;
    }
    return out;
}

} // namespace varne::library
