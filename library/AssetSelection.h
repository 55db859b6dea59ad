#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace varne::library {

class RecordLibrary;
struct RecordFilter;

// What a selection of records `r` adds for assets: the join that gives each record the path
// of the asset it belongs to as held_by.path (NULL for none).
QString AssetOfRecordJoin();

// The conditions of the filter's asset options over `records r` (the tests of an asset and of
// the assets below it; the tests of no asset), their bound values appended in order. Called
// after every other condition of the filter: with none before it, the asset's condition takes
// the filter's limit itself. `library` (none: any library) lets the engine's way of reading many
// keys be used.
void AppendAssetConditions(RecordLibrary* library, const RecordFilter& filter,
                           QStringList& conditions, QVariantList& values);

// The condition of the filter's own list of tests, if it has one.
void AppendTestConditions(const RecordFilter& filter, QStringList& conditions,
                          QVariantList& values);

// A query of the ids of the asset whose key is bound and of every asset below it, the asset
// itself first: "SELECT id, depth FROM ..." with depth 0 for the asset itself.
QString SubtreeSql();

} // namespace varne::library
