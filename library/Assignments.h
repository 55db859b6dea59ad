#pragma once

#include "library/Assessing.h"
#include "library/AssetPath.h"
#include "library/TestKey.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varne::library {

class RecordLibrary;

// One test's change of asset: from and to (paths as the library keeps them; none: no asset).
struct TestMove {
    TestKey test;
    std::optional<std::string> from;
    std::optional<std::string> to;
};

// What an assignment or an unassignment did.
struct AssignmentOutcome {
    std::string asset;         // the asset's path (AssignTests)
    std::size_t changed = 0;   // tests that were assigned, moved or unassigned
    std::size_t moved = 0;     // of them, tests taken from another asset (AssignTests)
    std::size_t unchanged = 0; // tests already where they were to go (on the asset, or on none)
    std::size_t left = 0;      // tests of other assets left there (AssignTests without move)
    std::vector<std::string> leftOn; // the paths of those assets, in order, each once
    // The tests assigned or moved, assessed on the asset's expectations (AssignTests).
    AssessmentOutcome assessment;
    bool assetHasExpectations = false;
    // Each test assigned, moved or unassigned: where it was and where it went.
    std::vector<TestMove> moves;
};

// Assigns the tests to the asset at `path`, each change kept with the time (UTC) and `user`,
// and assesses those assigned or moved on the asset's expectations (AssessTests): a verdict
// stored before, for another asset, is replaced. A test of another asset is moved only with
// `move`, otherwise left and counted. One change
// at a time on the library: each reads what the one before it left. Throws EditRefused when
// the asset is missing (nothing is changed).
AssignmentOutcome AssignTests(RecordLibrary& library, const AssetPath& path,
                              std::span<const TestKey> tests, bool move, const std::string& user);

// Takes the tests off their assets, each change kept, and forgets their stored verdicts: the
// rules that made them were those of the asset the tests no longer belong to.
AssignmentOutcome UnassignTests(RecordLibrary& library, std::span<const TestKey> tests,
                                const std::string& user);

// Puts each test where its move says, in one change (each kept with the time and `user`; tests
// assigned or moved are assessed on their new asset's expectations, those taken off forget their
// verdicts): an assignment's moves undone (from and to swapped), or made again. Throws
// EditRefused, changing nothing, when a test is no longer on the asset `from` names (another
// program changed it meanwhile) or an asset `to` names is missing.
AssignmentOutcome PlaceTests(RecordLibrary& library, std::span<const TestMove> moves,
                             const std::string& user);

// One change of a test's asset: when (UTC), by whom, from and to (the paths of that time;
// none for no asset).
struct AssignmentChange {
    std::string time;
    std::string user;
    std::optional<std::string> from;
    std::optional<std::string> to;
};

// Every change of the test's asset, oldest first.
std::vector<AssignmentChange> AssignmentHistory(RecordLibrary& library, const TestKey& test);

} // namespace varne::library
