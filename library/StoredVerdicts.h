#pragma once

#include "export/ExportedRecord.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace varne::library {

class RecordLibrary;
struct RecordFilter;

// The verdict of a record `r` as a column of text: "pass", "fail" or "not assessed". A stored
// verdict counts only while the test belongs to the asset it was assessed for.
QString VerdictColumnSql();

// The condition of the filter's verdict over `records r`, if it has one.
void AppendVerdictConditions(const RecordFilter& filter, QStringList& conditions,
                             QVariantList& values);

// The stored assessments of the records that `selectedIds` (a subquery of record ids named id, its
// values bound in order) gives, by record id: those that count, with their checks and the rule
// each used. Throws LibraryError when the library cannot be read.
std::unordered_map<std::int64_t, ExportedAssessment>
ReadAssessments(RecordLibrary& library, const QString& selectedIds, const QVariantList& values);

// The failed checks of each of these tests that count, by record id, as CheckLine writes them
// (in the order of their asset's expectations); a test without one is left out. Throws
// LibraryError when the library cannot be read.
std::unordered_map<std::int64_t, std::vector<std::string>>
FailedCheckLines(RecordLibrary& library, std::span<const std::int64_t> recordIds);

} // namespace varne::library
