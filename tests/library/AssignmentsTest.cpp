/*
 * Tests how tests are assigned to assets, looked up by fingerprint prefix, annotated with notes,
 * and put back by replaying recorded moves, on each database engine. Each test starts from a
 * fixture library holding one download of ten made tests (numbers 0 to 9) and three assets. The
 * fixture's tests() helper turns test numbers into keys. selected() reads back each record's test
 * number and asset in the order the library returns them, so assertions compare plain strings.
 * Most cases also read AssignmentHistory to check which changes were recorded and which were not.
 */
#include "library/Assignments.h"

#include "LibraryEngines.h"
#include "MadeTests.h"
#include "library/AssetPath.h"
#include "library/Assets.h"
#include "library/EditRefused.h"
#include "library/Notes.h"
#include "library/RecordLibrary.h"
#include "library/RecordSelection.h"
#include "library/TestDetail.h"
#include "report/model/RecordFingerprint.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <unordered_map>

namespace varne::test {
namespace {

using library::AssetPath;
using library::EditRefused;
using library::RecordLibrary;
using library::TestKey;

// Callers pass only paths that parse; the error text is discarded and the result dereferenced
// directly.
AssetPath pathOf(const std::string& text) {
    std::string error;
    return *AssetPath::parse(text, error);
}

class AssignmentsTest : public EngineTest {
protected:
    // A skipped engine leaves library_ and keys_ empty, so no test body may run after that early
    // return.
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        library_ = std::make_unique<RecordLibrary>(location(), RecordLibrary::Access::Write);
        // Download 1 holds tests 0 to 9, so keys_ always has exactly ten entries, which tests()
        // relies on.
        library_->addDownload(madeDownload(1), madeTests(0, 10));
        for (const char* path : {"North/Bay 1/Relay", "North/Bay 2/Relay", "South/Relay"}) {
            library::AddAsset(*library_, pathOf(path), {});
        }
        keys_ = library::SelectTestKeys(*library_, {}); // newest first: test 9 .. test 0
    }
    RecordLibrary& library() { return *library_; }
    // Maps test numbers to keys by reversing the newest-first order of keys_: test 0 is keys_[9]
    // and test 9 is keys_[0].
    std::vector<TestKey> tests(std::initializer_list<int> numbers) const {
        std::vector<TestKey> some;
        for (const int n : numbers) {
            some.push_back(keys_[static_cast<std::size_t>(9 - n)]);
        }
        return some;
    }
    // The headings' test numbers the filter selects.
    std::vector<std::string> selected(const library::RecordFilter& filter) {
        std::vector<std::string> out;
        for (const auto& r : SelectRecords(library(), filter, library::RecordDetail::Summary)) {
            // A heading ending in "test 5" on Bay 2 gives "5@North/Bay 2/Relay"; a record with no
            // asset gives "5@-".
            out.push_back(r.record.heading.substr(r.record.heading.rfind(' ') + 1) + "@" +
                          r.asset.value_or("-"));
        }
        return out;
    }

    std::unique_ptr<RecordLibrary> library_;
    std::vector<TestKey> keys_;
};

TEST_P(AssignmentsTest, TestsOfAnotherAssetMoveOnlyWhenAskedAndEveryChangeIsKept) {
    // The lower-case path still finds the asset, and the outcome reports the asset's stored
    // spelling.
    auto outcome = library::AssignTests(library(), pathOf("north/bay 1/relay"), tests({0, 1, 2}),
                                        false, "alice");
    EXPECT_EQ(outcome.asset, "North/Bay 1/Relay");
    EXPECT_EQ(outcome.changed, 3u);
    EXPECT_EQ(outcome.unchanged, 0u);

    // Without the move flag, tests 1 and 2 stay on Bay 1 and are counted as left. The duplicated
    // test 3 is counted once, so only 3 and 4 change.
    outcome = library::AssignTests(library(), pathOf("North/Bay 2/Relay"), tests({1, 2, 3, 3, 4}),
                                   false, "bob");
    EXPECT_EQ(outcome.changed, 2u) << "3 and 4, once each";
    EXPECT_EQ(outcome.left, 2u);
    EXPECT_EQ(outcome.leftOn, std::vector<std::string>{"North/Bay 1/Relay"});

    // With the move flag, test 1 moves from Bay 1 and test 5 is newly assigned, so two change.
    // Test 3 is already on Bay 2 and stays unchanged.
    outcome = library::AssignTests(library(), pathOf("North/Bay 2/Relay"), tests({1, 3, 5}), true,
                                   "carol");
    EXPECT_EQ(outcome.changed, 2u);
    EXPECT_EQ(outcome.moved, 1u);
    EXPECT_EQ(outcome.unchanged, 1u);

    // Test 3 loses its asset; test 6 never had one, so it counts as unchanged.
    outcome = library::UnassignTests(library(), tests({3, 6}), "dave");
    EXPECT_EQ(outcome.changed, 1u);
    EXPECT_EQ(outcome.unchanged, 1u);

    // Test 1: assigned, left once, moved.
    const auto history = library::AssignmentHistory(library(), tests({1})[0]);
    // Bob's call, which left test 1 where it was, adds no history entry; only alice's assignment
    // and carol's move are recorded.
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].user, "alice");
    EXPECT_FALSE(history[0].from.has_value());
    EXPECT_EQ(history[0].to, "North/Bay 1/Relay");
    EXPECT_EQ(history[1].user, "carol");
    EXPECT_EQ(history[1].from, "North/Bay 1/Relay");
    EXPECT_EQ(history[1].to, "North/Bay 2/Relay");
    // History times are UTC, to the second, in ISO 8601 form with a trailing Z.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(QString::fromStdString(history[1].time))
                    .hasMatch())
        << history[1].time;
    const auto three = library::AssignmentHistory(library(), tests({3})[0]);
    ASSERT_EQ(three.size(), 2u);
    EXPECT_EQ(three[1].from, "North/Bay 2/Relay");
    EXPECT_FALSE(three[1].to.has_value());

    library::RecordFilter north;
    // The asset filter ignores case and matches a leading part of the path. Results come newest
    // test first: tests 5, 4 and 1 end on Bay 2 and tests 2 and 0 on Bay 1.
    north.asset = "NORTH";
    EXPECT_EQ(selected(north),
              (std::vector<std::string>{"5@North/Bay 2/Relay", "4@North/Bay 2/Relay",
                                        "2@North/Bay 1/Relay", "1@North/Bay 2/Relay",
                                        "0@North/Bay 1/Relay"}));
    // "North/Bay 1" with a limit of 1 keeps only the newest matching test, test 2.
    north.asset = "North/Bay 1";
    north.limit = 1;
    EXPECT_EQ(selected(north), (std::vector<std::string>{"2@North/Bay 1/Relay"}));
    // A test without a date comes last, with a limit (the asset alone) and without.
    auto undated = madeTest(77, 0);
    undated.testedAt.reset();
    library().addDownload(madeDownload(2), std::vector{undated});
    library::RecordFilter fresh;
    // Only test 77 of the second download is taken here, so only it joins Bay 1.
    fresh.onlyNew = true;
    library::AssignTests(library(), pathOf("North/Bay 1/Relay"),
                         library::SelectTestKeys(library(), fresh), false, "alice");
    // A test with no date sorts after every dated one, so test 77 comes third, after tests 2 and
    // 0.
    north.limit = 3;
    EXPECT_EQ(selected(north),
              (std::vector<std::string>{"2@North/Bay 1/Relay", "0@North/Bay 1/Relay",
                                        "77@North/Bay 1/Relay"}));
    north.limit = 2;
    // With the kind filter and a limit of 2, only the two dated tests come back.
    north.kind = "overcurrent";
    EXPECT_EQ(selected(north),
              (std::vector<std::string>{"2@North/Bay 1/Relay", "0@North/Bay 1/Relay"}));
    north.kind.clear();
    north.limit.reset();
    EXPECT_EQ(selected(north).back(), "77@North/Bay 1/Relay");
    library::RecordFilter free;
    free.unassigned = true;
    // Tests 3 and 6 had their assets taken away and 7 to 9 never had one, so these five remain
    // without an asset.
    EXPECT_EQ(selected(free), (std::vector<std::string>{"9@-", "8@-", "7@-", "6@-", "3@-"}));
    library::RecordFilter south;
    south.asset = "South";
    // South/Relay exists but holds no tests, and an unknown asset gives an empty selection rather
    // than an error.
    EXPECT_TRUE(selected(south).empty());
    south.asset = "Nowhere";
    EXPECT_TRUE(selected(south).empty());

    // A missing asset is refused before anything changes.
    EXPECT_THROW(library::AssignTests(library(), pathOf("West"), tests({9}), true, "eve"),
                 EditRefused);
    // The refusal left no history entry for test 9, which shows nothing was written before the
    // check failed.
    EXPECT_TRUE(library::AssignmentHistory(library(), tests({9})[0]).empty());
}

TEST_P(AssignmentsTest, ATestIsFoundByAUniquePrefixOfItsFingerprint) {
    // Two more tests whose fingerprints share their first 6 hex digits (found by trying).
    std::unordered_map<std::string, int> seen;
    std::pair<int, int> twins{-1, -1};
    // Six hex digits are 24 bits, so by the birthday bound a shared prefix is expected after a few
    // thousand tries; the cap of 60000 ends the search if none turns up.
    for (int n = 100; n < 60000 && twins.first < 0; ++n) {
        const std::string prefix = RecordFingerprint(madeTest(n, 0).identityBytes).substr(0, 6);
        if (const auto found = seen.find(prefix); found != seen.end()) {
            twins = {found->second, n};
        }
        seen.emplace(prefix, n);
    }
    ASSERT_GE(twins.first, 0);
    library().addDownload(madeDownload(2),
                          std::vector{madeTest(twins.first, 0), madeTest(twins.second, 1)});
    const std::string a = RecordFingerprint(madeTest(twins.first, 0).identityBytes);
    const std::string b = RecordFingerprint(madeTest(twins.second, 0).identityBytes);
    // keys_[0] is the newest test, test 9.
    const std::string one = keys_[0].fingerprint;

    EXPECT_EQ(library::FindTestById(library(), one.substr(0, 6)).fingerprint, one);
    EXPECT_EQ(library::FindTestById(library(), ShortTestId(one)).fingerprint, one);
    std::string upper = one;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // A whole fingerprint is accepted in upper case as well.
    EXPECT_EQ(library::FindTestById(library(), upper).fingerprint, one) << "whole, either case";
    EXPECT_EQ(library::FindTestById(library(), ShortTestId(a)).fingerprint, a);

    struct Refused {
        std::string id;
        std::vector<std::string> named; // in the message
    };
    // Builds a 10-digit ID that shares a's first nine digits but differs in the tenth. If that
    // happens to match b's first ten digits, the tenth digit is changed again.
    std::string unknown = a.substr(0, 9) + (a[9] == '0' ? "1" : "0");
    if (b.substr(0, 10) == unknown) {
        unknown[9] = unknown[9] == '2' ? '3' : '2';
    }
    // The cases are an ambiguous prefix, whose message names both candidates, and an unmatched ID,
    // whose message names the tests sharing its first six digits. The rest are a prefix shorter
    // than six digits, a non-hex ID, and an ID one digit longer than a full fingerprint.
    const Refused refused[] = {
        {a.substr(0, 6), {"ambiguous", ShortTestId(a), ShortTestId(b)}},
        {unknown, {"no test", "starts with " + a.substr(0, 6), ShortTestId(a), ShortTestId(b)}},
        {one.substr(0, 5), {"6 or more hex digits"}},
        {"xyz123", {"no test ID"}},
        {one + "0", {"no test ID"}},
    };
    for (const Refused& r : refused) {
        try {
            library::FindTestById(library(), r.id);
            ADD_FAILURE() << r.id << " was taken";
        } catch (const EditRefused& e) {
            for (const std::string& part : r.named) {
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos)
                    << r.id << ": " << e.what() << " should name " << part;
            }
        }
    }
}

TEST_P(AssignmentsTest, NotesAreAddedToATestWithItsMeasuredDataUnchanged) {
    const TestKey test = tests({4})[0];
    const auto before = library::ReadTestDetail(library(), test);
    // Leading and trailing spaces are trimmed from the stored text, as the check on notes[0]
    // shows.
    library::AddNote(library(), test, "alice", "  Relay replaced after this test ");
    library::AddNote(library(), test, "bob", "Checked again: fine");
    // Empty, blank, multi-line and control-character notes are refused; none of them is stored, so
    // the count stays at two.
    for (const char* bad : {"", "   ", "two\nlines", "bell\x07"}) {
        EXPECT_THROW(library::AddNote(library(), test, "eve", bad), EditRefused) << bad;
    }
    const auto notes = library::NotesOf(library(), test);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].user, "alice");
    EXPECT_EQ(notes[0].text, "Relay replaced after this test");
    EXPECT_EQ(notes[1].text, "Checked again: fine");

    const auto after = library::ReadTestDetail(library(), test);
    EXPECT_EQ(after.test.record.result, before.test.record.result);
    EXPECT_EQ(after.test.record.quantities.size(), before.test.record.quantities.size());
    EXPECT_EQ(after.test.notes.size(), 2u);
    ASSERT_EQ(after.downloads.size(), 1u);
    EXPECT_EQ(after.downloads[0].port, "/dev/ttyUSB0");
    EXPECT_EQ(after.downloads[0].rawPath, "/raw/1.bin");
    // The made download places test 4 in slot 4.
    EXPECT_EQ(after.downloads[0].slot, 4);

    // The exports' selection carries the notes of each test, oldest first.
    library::RecordFilter filter;
    // Selecting by record ID alone gives exactly this one test, with full detail so its notes come
    // along.
    filter.recordIds = std::vector<std::int64_t>{test.recordId};
    const auto full = SelectRecords(library(), filter, library::RecordDetail::Full);
    ASSERT_EQ(full.size(), 1u);
    ASSERT_EQ(full[0].notes.size(), 2u);
    EXPECT_EQ(full[0].notes[1].user, "bob");
}

// The moves of an assignment put back and made again, each a change of its own; refused whole
// when a test is no longer where the moves expect it.
TEST_P(AssignmentsTest, PlacedTestsGoBackAsNewChangesAndNotWhenAnotherChangeCameBetween) {
    library::AssignTests(library(), pathOf("South/Relay"), tests({0}), false, "alice");
    const auto assigned =
        library::AssignTests(library(), pathOf("North/Bay 1/Relay"), tests({0, 1, 2}), true, "bob");
    // Moves are listed newest test first, so moves[2] is test 0, which alice had put on
    // South/Relay.
    ASSERT_EQ(assigned.moves.size(), 3u);
    EXPECT_EQ(assigned.moves[0].from, std::nullopt);  // 1 and 2 were of no asset
    EXPECT_EQ(assigned.moves[2].from, "South/Relay"); // 0 was moved
    const std::vector<std::string> after = selected({});

    // Swapping from and to turns each recorded move into its reverse. PlaceTests checks that each
    // test is still on the move's from asset before it changes anything.
    std::vector<library::TestMove> back = assigned.moves;
    for (auto& move : back) {
        std::swap(move.from, move.to);
    }
    auto placed = library::PlaceTests(library(), back, "bob");
    EXPECT_EQ(placed.changed, 3u);
    // selected() lists the newest test first, so index 9 is test 0 and index 8 is test 1.
    EXPECT_EQ(selected({})[9], "0@South/Relay");
    EXPECT_EQ(selected({})[8], "1@-");
    const auto history = library::AssignmentHistory(library(), tests({0})[0]);
    // Putting test 0 back is a third history entry, not the removal of bob's entry.
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[2].from, "North/Bay 1/Relay");
    EXPECT_EQ(history[2].to, "South/Relay");

    // Replaying the original moves restores the state captured in after.
    placed = library::PlaceTests(library(), assigned.moves, "bob");
    EXPECT_EQ(selected({}), after);

    // Test 2 moved by someone else: putting the three back is refused, and changes nothing.
    library::AssignTests(library(), pathOf("North/Bay 2/Relay"), tests({2}), true, "carol");
    const std::vector<std::string> before = selected({});
    try {
        library::PlaceTests(library(), back, "bob");
        ADD_FAILURE() << "refused";
    } catch (const EditRefused& e) {
        EXPECT_NE(
            std::string(e.what()).find("is on North/Bay 2/Relay, no longer on North/Bay 1/Relay"),
            std::string::npos)
            << e.what();
    }
    EXPECT_EQ(selected({}), before);
    // Test 1 keeps its three entries (bob's assignment, the put-back and the replay); the refused
    // call added none.
    EXPECT_EQ(library::AssignmentHistory(library(), tests({1})[0]).size(), 3u);

    // An asset removed meanwhile: refused too.
    library::UnassignTests(library(), tests({0, 1, 2}), "carol");
    library::RemoveAsset(library(), pathOf("South/Relay"));
    // South/Relay no longer exists, so a move onto it is refused even though test 0 has no asset,
    // as the move expects.
    EXPECT_THROW(library::PlaceTests(library(),
                                     std::vector<library::TestMove>{
                                         {tests({0})[0], std::nullopt, std::string("South/Relay")}},
                                     "bob"),
                 EditRefused);
}

// Every test above runs once against SQLite and once against PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Engines, AssignmentsTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

} // namespace
} // namespace varne::test
