#pragma once

#include "library/Assignments.h"

#include <string>

namespace varne::library {

// What an assignment tells (the command line, the records window), one line each, every line ending
// in a line feed:
//   Assigned 12 tests to North/Bay 3/Feeder relay (3 of them moved from other assets).
//   2 tests already belong to North/Bay 3/Feeder relay.
//   3 tests already belong to North/Bay 2/Relay; --move moves them.
// `offerMove` adds the last line's advice (commands that take --move).
std::string AssignmentText(const AssignmentOutcome& outcome, bool offerMove);

// What an unassignment tells: "Unassigned 5 tests." and "2 tests belonged to no asset."
std::string UnassignmentText(const AssignmentOutcome& outcome);

} // namespace varne::library
