#pragma once

#include "export/ExportedRecord.h"
#include "report/model/TestRecord.h"

#include <string>

namespace varne {

// One line of `varne history` (no line end): the test's date as the report prints it, the
// heading's lines joined by a blank and the result's lines joined by " / ", the three parts
// separated by " | " (the last left out when the test has no result).
//   2024-05-14 08:14:05 | Pick Up AC-I1 | Pick up:  1.002A / Drop off:  0.953A / Ratio:  0.951
std::string HistoryLine(const TestRecord& record);

// The line of a test of the library: its short ID first, its verdict ("pass", "fail", "not
// assessed"), then HistoryLine, then the path of its asset when it belongs to one, separated by
// " | ".
//   3f2a9c01b2 | pass | 2024-05-14 08:14:05 | Pick Up AC-I1 | Pick up:  1.002A | North/Bay 3/Relay
std::string HistoryLine(const ExportedRecord& test);

} // namespace varne
