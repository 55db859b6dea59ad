#pragma once

#include "library/SqlDialect.h"

#include <QStringList>
#include <initializer_list>
#include <vector>

namespace varne::library {

// The schema version this program writes and reads.
inline constexpr int kSchemaVersion = 2;

// The name of the table that holds the schema version: a database without it holds no
// record library.
inline constexpr const char* kSchemaVersionTable = "schema_version";

// The statements that take a library from version N to N + 1, for N = 0 (an empty
// database) up to kSchemaVersion - 1. Each step ends by recording its new version.
std::vector<QStringList> SchemaMigrations(const SqlDialect& dialect);

// A column that an index's statements want, added before them where its table lacks it.
struct SchemaColumn {
    const char* table = nullptr; // none: the index wants no column
    const char* name = nullptr;
    const char* definition = nullptr; // its type and default, as ADD COLUMN takes them
};

// Indexes that the queries want beyond those of the schema version, each with the statements
// that create it when missing (in one transaction). They change no data: a writer adds those a
// library lacks. The trigram search index of the tests' texts is one of them: on SQLite with
// full-text search, with the triggers that keep it up to date; on PostgreSQL, an index of the
// extension pg_trgm, which the role may not be allowed to create.
struct SchemaIndex {
    const char* name; // as the library lists it (an index, or the search index's table)
    QStringList create;
    int schemaVersion = 1; // the first version whose tables it indexes
    // Empty: an index the library needs, whose failure fails the writer. Else the index only
    // speeds queries up, and this says what the program does without it when it cannot be made.
    const char* without = nullptr;
    SchemaColumn column = {};
};
std::vector<SchemaIndex> SchemaIndexes(const SqlDialect& dialect, bool fullTextSearch);

// The trigger that keeps the SQLite search index up to date when a test's texts change.
QString RecordsSearchChangedTrigger();

// The index of the assignments in the order of every listing.
inline constexpr const char* kAssignmentsTestOrderIndex = "assignments_by_test_order";

class RecordLibrary;

// Whether the library holds the indexes (or the search index's table) of these names: ones that
// a library written by an earlier program lacks until a writer adds them. Throws LibraryError
// when the library cannot be read.
bool HasSchemaIndexes(RecordLibrary& library, std::initializer_list<const char*> names);
inline bool HasSchemaIndex(RecordLibrary& library, const char* name) {
    return HasSchemaIndexes(library, {name});
}

} // namespace varne::library
