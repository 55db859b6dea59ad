#pragma once

#include <QString>
#include <QVariant>
#include <cstddef>

namespace varne::library {

// The type of a column that many rows are written to at once.
enum class SqlColumn { Integer, Real, Text };

// The values of one column of many rows as the text of a PostgreSQL array ("{1,NULL,2.5}",
// texts quoted), which one bound value carries to the server whole: the values are read back
// exactly as they were given (numbers in their shortest exact form, non-finite ones by name).
class ColumnArray {
public:
    explicit ColumnArray(SqlColumn type) : type_(type) {}

    // A value of the column's type, or a null value.
    void add(const QVariant& value);
    std::size_t size() const { return size_; }
    // The array of the values added since the last take, and none left.
    QString take();

private:
    SqlColumn type_;
    QString text_;
    std::size_t size_ = 0;
};

// PostgreSQL's name of the type of an array of the column's values.
QString ArrayTypeName(SqlColumn type);

} // namespace varne::library
