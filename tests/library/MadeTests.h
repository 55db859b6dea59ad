#pragma once

#include "library/RecordLibrary.h"
#include "report/model/TestRecord.h"

#include <QString>
#include <cstddef>
#include <vector>

namespace varne::test {

// Test n of a made-up tester: its identity is its number, its test time n hours after
// 1 November 2026, 00:05:09 (the day counting round every 28 days).
TestRecord madeTest(int n, std::size_t slot);

// Tests first .. first + count - 1, in slots 0 ..
std::vector<TestRecord> madeTests(int first, int count);

// Download n of the made-up tester: n hours after 1 December 2026, 08:00 UTC.
library::DownloadInfo madeDownload(int n);

// Damages a closed SQLite library as a bad disk or a half-copied file does: noise over one
// page in three after its first 64 pages (its header, its schema and its tables' first pages,
// made with the empty library, stay intact). False when the file is too small for that.
bool overwritePagesWithNoise(const QString& file);

} // namespace varne::test
