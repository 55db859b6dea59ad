#pragma once

#include <QVariant>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varne::library {

class RecordLibrary;

// A test of the library as its changes (assignment, notes) take it.
struct TestKey {
    std::int64_t recordId = 0;
    std::string fingerprint;
    std::string testedAt; // ISO 8601, the tester's local time; empty for a test without a date
};

// A key from the columns id, fingerprint and tested_at of a record.
TestKey TestKeyOf(const QVariant& id, const QVariant& fingerprint, const QVariant& testedAt);

// The tests of these fingerprints (the rows a user picked), in the order given, each once;
// fingerprints the library does not hold are left out.
std::vector<TestKey> TestKeysOf(RecordLibrary& library, std::span<const std::string> fingerprints);

// How a test is named by hand: a prefix of its fingerprint of at least this many hex digits.
inline constexpr std::size_t kShortestTestId = 6;

// The test whose fingerprint starts with `id` (hex digits, either case). Throws EditRefused
// for text that is no test ID, an ID no test has (naming the tests that share its first
// digits) and an ID of several tests (naming them).
TestKey FindTestById(RecordLibrary& library, const std::string& id);

} // namespace varne::library
