#pragma once

#include "export/ExportedRecord.h"
#include "library/TestKey.h"

#include <string>
#include <vector>

namespace varne::library {

class RecordLibrary;

// Adds a note to the test: now (UTC), by `user`. Notes are only ever added; the test's
// measured data never change. Throws EditRefused for an empty text (blanks only), one with
// a control character, one that is not UTF-8 and one longer than kLongestNote characters.
ExportedNote AddNote(RecordLibrary& library, const TestKey& test, const std::string& user,
                     const std::string& text);

// The test's notes, oldest first.
std::vector<ExportedNote> NotesOf(RecordLibrary& library, const TestKey& test);

} // namespace varne::library
