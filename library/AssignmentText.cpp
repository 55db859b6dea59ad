/*
 * Builds the messages reported after assigning, unassigning and assessing tests, each line one
 * sentence ending in a line feed. Small helpers choose singular or plural wording and name a
 * bounded number of asset paths. The three public functions each start with a line that is always
 * written and then add a line only for counts above zero.
 */
#include "library/AssignmentText.h"

namespace varne::library {

namespace {

// At most this many asset paths are named in a line.
constexpr std::size_t kPathsNamed = 3;

std::string tests(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " test" : " tests");
}

std::string belong(std::size_t count) {
    return count == 1 ? " belongs" : " belong";
}

// One path is given bare; more are counted and at most kPathsNamed of them listed. For example,
// five paths give "5 other assets (A, B, C, ...)" and two give "2 other assets (A, B)".
std::string assetsNamed(const std::vector<std::string>& paths) {
    if (paths.size() == 1) {
        return paths.front();
    }
    std::string out = std::to_string(paths.size()) + " other assets (";
    for (std::size_t i = 0; i < paths.size() && i < kPathsNamed; ++i) {
        out += (i == 0 ? "" : ", ") + paths[i];
    }
    return out + (paths.size() > kPathsNamed ? ", ...)" : ")");
}

std::string verdictCounts(const AssessmentOutcome& outcome) {
    return std::to_string(outcome.passed) + " passed, " + std::to_string(outcome.failed) +
           " failed, " + std::to_string(outcome.notAssessed) + " not assessed";
}

} // namespace

// The line about unassigned tests is added only when there are any, with "is" or "are" matching
// the count.
std::string AssessmentText(const AssessmentOutcome& outcome) {
    std::string text =
        "Assessed " + tests(outcome.assessed()) + ": " + verdictCounts(outcome) + ".\n";
    if (outcome.unassigned > 0) {
        text += tests(outcome.unassigned) + belong(outcome.unassigned) + " to no asset and " +
                (outcome.unassigned == 1 ? "is" : "are") + " not assessed.\n";
    }
    return text;
}

// The "moved" clause, the "already belongs" line and the "left elsewhere" line each appear only
// when their count is nonzero, so a plain assignment gives a single line.
std::string AssignmentText(const AssignmentOutcome& outcome, bool offerMove) {
    std::string text = "Assigned " + tests(outcome.changed) + " to " + outcome.asset;
    if (outcome.moved > 0) {
        text += " (" + std::to_string(outcome.moved) +
                (outcome.moved == 1 ? " of them moved from another asset)"
                                    : " of them moved from other assets)");
    }
    text += ".\n";
    if (outcome.unchanged > 0) {
        text += tests(outcome.unchanged) + " already" + belong(outcome.unchanged) + " to " +
                outcome.asset + ".\n";
    }
    if (outcome.left > 0) {
        text += tests(outcome.left) + " already" + belong(outcome.left) + " to " +
                assetsNamed(outcome.leftOn) +
                (offerMove ? "; --move moves them.\n" : " and stay there.\n");
    }
    // Both conditions must hold: an asset without expectations, or an assignment that assessed
    // nothing, gives no verdict line.
    if (outcome.assetHasExpectations && outcome.assessment.assessed() > 0) {
        text += "Assessed on the expectations of " + outcome.asset + ": " +
                verdictCounts(outcome.assessment) + ".\n";
    }
    return text;
}

std::string UnassignmentText(const AssignmentOutcome& outcome) {
    std::string text = "Unassigned " + tests(outcome.changed) + ".\n";
    if (outcome.unchanged > 0) {
        text += tests(outcome.unchanged) + " belonged" + " to no asset.\n";
    }
    return text;
}

} // namespace varne::library
