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

// What a selection of records `r` joined to their assignments `held` (AssetOfRecordJoin) adds
// for their verdicts: the join that gives each record the verdict that counts as
// held_verdict.verdict, and that column as text, as VerdictColumnSql gives it.
QString HeldVerdictJoin();
QString HeldVerdictColumnSql();

// The condition of the filter's verdict over `records r`, if it has one. Called after the
// conditions of the filter's search, times and tests; `library` (none: any library) lets a
// verdict that is the whole filter take its limit itself.
void AppendVerdictConditions(RecordLibrary* library, const RecordFilter& filter,
                             QStringList& conditions, QVariantList& values);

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
