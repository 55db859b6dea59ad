#include "library/SearchIndex.h"

#include "library/LikePattern.h"
#include "library/RecordLibrary.h"

#include <QSqlQuery>
#include <algorithm>

namespace varne::library {

namespace {

// Up to this many tests holding a word's letters are narrowed to through the index; a word in
// more tests is found sooner by reading the tests in their order.
constexpr int kMostNarrowedTests = 20000;
// The index is read in runs of three letters.
constexpr std::size_t kShortestIndexedWord = 3;

// The word's runs of three letters, each quoted as the index's queries take it.
QStringList trigramsOf(const std::string& word) {
    QStringList trigrams;
    for (std::size_t i = 0; i + kShortestIndexedWord <= word.size(); ++i) {
        QString trigram = QString::fromStdString(word.substr(i, kShortestIndexedWord));
        trigram.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        trigrams << QLatin1Char('"') + trigram + QLatin1Char('"');
    }
    trigrams.removeDuplicates();
    return trigrams;
}

// The index's query for the tests holding every one of these runs of three letters (in any
// order: the index keeps no positions, the text comparison after it does the rest).
QString trigramQuery(const QStringList& trigrams) {
    return trigrams.join(QStringLiteral(" AND "));
}

bool hasSearchIndex(RecordLibrary& library) {
    if (library.dialect().engine() != LibraryLocation::Engine::SQLite) {
        return false;
    }
    QSqlQuery query(library.database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    query.bindValue(0, QLatin1String(kSearchIndexTable));
    return query.exec() && query.next();
}

// How many tests hold what the index is asked for, counted up to one more than
// kMostNarrowedTests (that many: too many to narrow to).
int testsHolding(RecordLibrary& library, const QString& match) {
    QSqlQuery query(library.database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM (SELECT rowid FROM %1 WHERE %1 MATCH ? "
                                 "LIMIT %2)")
                      .arg(QLatin1String(kSearchIndexTable))
                      .arg(kMostNarrowedTests + 1));
    query.bindValue(0, match);
    return query.exec() && query.next() ? query.value(0).toInt() : kMostNarrowedTests + 1;
}

// Whether the newest `wanted` of the `held` tests the index gives are found sooner along the
// order of every test than by reading each of them. Ids grow as tests are added: the largest is
// about how many tests there are. Read in order, about wanted * tests / held steps along the
// order's index find them; each step costs a small part of reading a test (an index entry and a
// look-up among those given), but the tests given may hold the word's letters without the word,
// or lie among the oldest: the order is read only when it takes a few steps for each test given.
bool newestSoonerInOrder(RecordLibrary& library, std::size_t wanted, int held) {
    constexpr double kStepsForEachTestGiven = 4;
    QSqlQuery query(library.database());
    query.setForwardOnly(true);
    if (held <= 0 || !query.exec(QStringLiteral("SELECT MAX(id) FROM records")) || !query.next()) {
        return false;
    }
    const double steps = static_cast<double>(wanted) * query.value(0).toDouble() / held;
    return steps <= kStepsForEachTestGiven * held;
}

} // namespace

QString WordCondition(RecordLibrary* library, const std::string& word, QVariantList& values,
                      std::optional<std::size_t> alone) {
    const QString pattern =
        QStringLiteral("%") + EscapeLike(QString::fromStdString(word)) + QStringLiteral("%");
    QString condition = QStringLiteral("(r.heading_folded LIKE ? ESCAPE '\\' OR "
                                       "lower(r.date_text) LIKE ? ESCAPE '\\' OR "
                                       "lower(r.result) LIKE ? ESCAPE '\\')");
    // The index folds letters beyond ASCII by rules of its own: those words are compared only.
    const bool ascii = std::all_of(word.begin(), word.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (library != nullptr && ascii && word.size() >= kShortestIndexedWord &&
        hasSearchIndex(*library)) {
        // Runs that few tests hold narrow as well as all of them would, and the index reads
        // far less for them than for runs most tests hold ("1.0" of "1.042a").
        const QStringList trigrams = trigramsOf(word);
        QStringList rare;
        int held = kMostNarrowedTests + 1; // how many tests the match below gives, at most
        for (const QString& trigram : trigrams) {
            if (const int tests = testsHolding(*library, trigram); tests <= kMostNarrowedTests) {
                rare << trigram;
                held = std::min(held, tests);
            }
        }
        const QString match = trigramQuery(rare.isEmpty() ? trigrams : rare);
        if ((rare.isEmpty() && trigrams.size() > 1) || (rare.size() > 1 && alone)) {
            held = testsHolding(*library, match);
        }
        if (held <= kMostNarrowedTests) {
            values << match;
            // "+r.id" keeps the engine from starting at the tests the index gives.
            const bool inOrder = alone && newestSoonerInOrder(*library, *alone, held);
            condition = (inOrder ? QStringLiteral("+r.id") : QStringLiteral("r.id")) +
                        QStringLiteral(" IN (SELECT rowid FROM %1 WHERE %1 MATCH ?) AND ")
                            .arg(QLatin1String(kSearchIndexTable)) +
                        condition;
        }
    }
    values << pattern << pattern << pattern;
    return condition;
}

} // namespace varne::library
