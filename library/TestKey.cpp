/*
 * Turns the ways a test is named into TestKeys: a records row through TestKeyOf, a list of picked
 * fingerprints through TestKeysOf, and a typed hex prefix through FindTestById. Fingerprint
 * lookups run batched IN queries, then rebuild the caller's order. Prefix lookups run a range
 * query over the fingerprint column. FindTestById throws EditRefused for text that is no ID, for
 * an ID no test has and for an ID several tests share, naming candidates where there are any.
 */
#include "library/TestKey.h"

#include "library/EditRefused.h"
#include "library/LibraryStatement.h"
#include "library/RecordLibrary.h"
#include "report/model/RecordFingerprint.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <unordered_set>

namespace varne::library {

namespace {

// A prefix longer than a full fingerprint can match nothing, so it is refused as no test ID.
constexpr std::size_t kFingerprintLength = 64;
// Candidates named in a refusal, at most.
constexpr std::size_t kCandidatesShown = 10;

// The tests whose fingerprint starts with `prefix` (lower-case hex), in the fingerprints'
// order; at most `most`.
std::vector<TestKey> testsWithPrefix(RecordLibrary& library, const std::string& prefix,
                                     std::size_t most) {
    // The column is taken in the dialect's byte-ordered form, which the half-open range below
    // relies on.
    const QString column = library.dialect().byteOrdered(QStringLiteral("fingerprint"));
    // Fingerprints are lower-case hex: every one with the prefix lies in [prefix, prefix + "g").
    LibraryStatement query(library,
                           QStringLiteral("SELECT id, fingerprint, tested_at FROM records "
                                          "WHERE %1 >= ? AND %1 < ? ORDER BY %1 LIMIT %2")
                               .arg(column)
                               .arg(most),
                           {QString::fromStdString(prefix), QString::fromStdString(prefix + "g")});
    std::vector<TestKey> keys;
    while (query.next()) {
        keys.push_back(TestKeyOf(query.value(0), query.value(1), query.value(2)));
    }
    return keys;
}

// Joins the short IDs of at most kCandidatesShown keys with commas, adding ", ..." when there are
// more; eleven keys give ten IDs and then ", ...".
std::string candidateList(const std::vector<TestKey>& keys) {
    std::string out;
    for (std::size_t i = 0; i < keys.size() && i < kCandidatesShown; ++i) {
        out += (i == 0 ? "" : ", ") + ShortTestId(keys[i].fingerprint);
    }
    if (keys.size() > kCandidatesShown) {
        out += ", ...";
    }
    return out;
}

} // namespace

TestKey TestKeyOf(const QVariant& id, const QVariant& fingerprint, const QVariant& testedAt) {
    // A NULL tested_at becomes the empty string, which marks a test without a date.
    return {id.toLongLong(), fingerprint.toString().toStdString(),
            testedAt.isNull() ? std::string() : testedAt.toString().toStdString()};
}

std::vector<TestKey> TestKeysOf(RecordLibrary& library, std::span<const std::string> fingerprints) {
    std::unordered_map<std::string, TestKey> found;
    // Fingerprints are bound kValuesPerStatement at a time, and the last batch takes the
    // remainder.
    for (std::size_t first = 0; first < fingerprints.size(); first += kValuesPerStatement) {
        const std::size_t count = std::min(kValuesPerStatement, fingerprints.size() - first);
        QVariantList values;
        for (std::size_t i = 0; i < count; ++i) {
            values << QString::fromStdString(fingerprints[first + i]);
        }
        LibraryStatement query(library,
                               QStringLiteral("SELECT id, fingerprint, tested_at FROM records "
                                              "WHERE fingerprint IN (") +
                                   SqlMarks(count) + QStringLiteral(")"),
                               values);
        while (query.next()) {
            TestKey key = TestKeyOf(query.value(0), query.value(1), query.value(2));
            // emplace keeps the first row for a fingerprint, so a fingerprint repeated in the
            // input adds nothing new here.
            found.emplace(key.fingerprint, std::move(key));
        }
    }
    std::vector<TestKey> keys;
    std::unordered_set<std::string> taken;
    // The result follows the caller's order, not the query's. Fingerprints that were not found are
    // skipped, and `taken` drops repeats.
    for (const std::string& fingerprint : fingerprints) {
        const auto key = found.find(fingerprint);
        if (key != found.end() && taken.insert(fingerprint).second) {
            keys.push_back(key->second);
        }
    }
    return keys;
}

TestKey FindTestById(RecordLibrary& library, const std::string& id) {
    std::string prefix;
    // Each byte goes through unsigned char, so tolower gets a valid argument, and the result
    // compares with the lower-case stored fingerprints.
    for (const char c : id) {
        prefix += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const bool hex = std::all_of(prefix.begin(), prefix.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
    // An empty id passes the hex check (all_of over nothing is true) but fails the length test.
    if (!hex || prefix.size() < kShortestTestId || prefix.size() > kFingerprintLength) {
        throw EditRefused("'" + id + "' is no test ID: an ID is " +
                          std::to_string(kShortestTestId) +
                          " or more hex digits of the test's fingerprint, as varne history "
                          "shows them first on each line");
    }
    // One more than the shown count is fetched, so that exactly kCandidatesShown matches can be
    // told apart from more.
    const std::vector<TestKey> matches = testsWithPrefix(library, prefix, kCandidatesShown + 1);
    if (matches.size() == 1) {
        return matches.front();
    }
    if (matches.size() > 1) {
        throw EditRefused("the test ID " + prefix + " is ambiguous: " +
                          (matches.size() > kCandidatesShown
                               ? "more than " + std::to_string(kCandidatesShown)
                               : std::to_string(matches.size())) +
                          " tests have it (" + candidateList(matches) + "); give more digits");
    }
    std::string message = "no test has the ID " + prefix;
    // When nothing matches, only the first kShortestTestId digits are tried, to suggest likely
    // tests. At exactly that length the search would repeat the empty one, so it is skipped.
    if (prefix.size() > kShortestTestId) {
        const std::string shorter = prefix.substr(0, kShortestTestId);
        const auto near = testsWithPrefix(library, shorter, kCandidatesShown + 1);
        if (!near.empty()) {
            message += "; tests whose ID starts with " + shorter + ": " + candidateList(near);
        }
    }
    throw EditRefused(message);
}

} // namespace varne::library
