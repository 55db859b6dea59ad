#include "library/ColumnArrays.h"

#include <QLocale>
#include <cmath>

namespace varne::library {

namespace {

QString realText(double value) {
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    }
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// An element of text quoted as array input reads it: backslash and double quote escaped, so
// that braces, commas, blanks and the word NULL stand for themselves.
void appendQuoted(QString& out, const QString& text) {
    out += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
        }
        out += c;
    }
    out += QLatin1Char('"');
}

} // namespace

void ColumnArray::add(const QVariant& value) {
    text_ += size_ == 0 ? QLatin1Char('{') : QLatin1Char(',');
    ++size_;
    // As the drivers bind a value: a null QString is NULL too.
    if (value.isNull() ||
        (value.metaType() == QMetaType::fromType<QString>() && value.toString().isNull())) {
        text_ += QStringLiteral("NULL");
        return;
    }
    switch (type_) {
    case SqlColumn::Integer:
        text_ += QString::number(value.toLongLong());
        break;
    case SqlColumn::Real:
        text_ += realText(value.toDouble());
        break;
    case SqlColumn::Text:
        appendQuoted(text_, value.toString());
        break;
    }
}

QString ColumnArray::take() {
    QString out = size_ == 0 ? QStringLiteral("{}") : text_ + QLatin1Char('}');
    text_.clear();
    size_ = 0;
    return out;
}

QString ArrayTypeName(SqlColumn type) {
    switch (type) {
    case SqlColumn::Integer:
        return QStringLiteral("bigint[]");
    case SqlColumn::Real:
        return QStringLiteral("double precision[]");
    case SqlColumn::Text:
        break;
    }
    return QStringLiteral("text[]");
}

} // namespace varne::library
