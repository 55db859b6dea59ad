#pragma once

#include "library/Assignments.h"

#include <string>

namespace varne::library {

// What an assignment tells (the command line, the records window), one line each, every line ending
// in a line feed:
//   Assigned 12 tests to North/Bay 3/Feeder relay (3 of them moved from other assets).
//   2 tests already belong to North/Bay 3/Feeder relay.
//   3 tests already belong to North/Bay 2/Relay; --move moves them.
//   Assessed on the expectations of North/Bay 3/Feeder relay: 10 passed, 1 failed, 1 not assessed.
// `offerMove` adds the advice of the third line (commands that take --move). The last line comes
// when the asset has expectations and tests were assigned.
std::string AssignmentText(const AssignmentOutcome& outcome, bool offerMove);

// What an assessment tells: "Assessed 12 tests: 10 passed, 1 failed, 1 not assessed." and, when
// there were, "3 tests belong to no asset and are not assessed."
std::string AssessmentText(const AssessmentOutcome& outcome);

// What an unassignment tells: "Unassigned 5 tests." and "2 tests belonged to no asset."
std::string UnassignmentText(const AssignmentOutcome& outcome);

} // namespace varne::library
