#pragma once

#include <QString>
#include <QVariantList>
#include <cstddef>
#include <optional>
#include <string>

namespace varne::library {

class RecordLibrary;

// The trigram index of the tests' texts (heading, date and result) that an SQLite library keeps
// beside its records where SQLite has full-text search: it finds the tests holding a rare word
// without reading every test. The library's own triggers keep it up to date.
inline constexpr const char* kSearchIndexTable = "records_search";

// The SQL condition over `records r` that `word` (case-folded, without blanks) occurs in the
// heading, the date text or the result text, its values appended to `values`. Where the
// library's search index holds few tests with the word's letters, the condition first narrows
// to them; the text itself is always compared, so the index never changes what is found. (On
// PostgreSQL the search index is of these same expressions, and the planner narrows by it on
// its own.) `alone`: the word is the whole of a selection of the newest `alone` tests; when
// the index holds enough tests with its letters, those newest are found sooner by reading the
// order of every test (its index, not the tests) and looking each up among those the search
// index gives, than by reading and sorting every test it gives.
QString WordCondition(RecordLibrary* library, const std::string& word, QVariantList& values,
                      std::optional<std::size_t> alone = std::nullopt);

} // namespace varne::library
