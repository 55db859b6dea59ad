#pragma once

#include <QStringList>
#include <QVariantList>

namespace varne::library {

struct RecordFilter;

// The conditions of the filter's value ranges over `records r` (a test that has the quantity,
// matched whole with ASCII case ignored, with a value in the range, converted from the unit
// the test stores it in), their bound values appended in order.
void AppendValueConditions(const RecordFilter& filter, QStringList& conditions,
                           QVariantList& values);

} // namespace varne::library
