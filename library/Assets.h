#pragma once

#include "assessment/Expectation.h"
#include "library/AssetPath.h"
#include "library/DueDates.h"

#include <QDate>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varne::library {

class RecordLibrary;

// The kinds an asset may be of: relay, ct, breaker, meter, other, and function: a protection
// function or a stage of the asset above it ("Feeder relay/I>>"), whose tests are that
// asset's tests of it (its history lists them, its due date rolls them up).
const std::vector<std::string>& AssetKinds();

// An asset as the library keeps it.
struct Asset {
    std::int64_t id = 0;
    std::optional<std::int64_t> parentId;
    std::string path; // every level as first written
    std::string kind; // one of AssetKinds(), or empty
    std::string maker;
    std::string model;
    std::string serial;
    std::optional<int> intervalMonths; // the test interval
    std::string notes;
};

// Fields to set on an asset; those not given stay as they are. An empty text clears a field;
// an interval of 0 months clears the interval.
struct AssetChanges {
    std::optional<std::string> kind = {}; // a kind of AssetKinds(), any case
    std::optional<std::string> maker = {};
    std::optional<std::string> model = {};
    std::optional<std::string> serial = {};
    std::optional<int> intervalMonths = {};
    std::optional<std::string> notes = {};
};

// The longest test interval, in months (a century).
inline constexpr int kLongestIntervalMonths = 1200;

// What is wrong with the changes (text that is not UTF-8 or longer than its bound of
// TextBounds.h, an unknown kind, an interval out of range, a control character in a one-line
// field); empty when nothing is.
std::string AssetChangesProblem(const AssetChanges& changes);

// The asset of this path; nothing when there is none.
std::optional<Asset> FindAsset(RecordLibrary& library, const AssetPath& path);

// Adds the asset with its fields, and the assets above it that are missing (without fields).
// Throws EditRefused when the asset is already there or a change is malformed.
Asset AddAsset(RecordLibrary& library, const AssetPath& path, const AssetChanges& changes);

// Changes the asset's fields and, with `rename`, its path: the asset and everything below it
// move to the new path, whose missing parents are added. Throws EditRefused for a missing
// asset, a new path that another asset has, lies below the asset itself or leaves an asset
// too deep, and malformed changes.
Asset EditAsset(RecordLibrary& library, const AssetPath& path, const AssetChanges& changes,
                const std::optional<AssetPath>& rename);

// Removes the asset and every asset below it; gives how many were removed. Throws EditRefused
// when it is missing or tests belong to it or to an asset below it.
std::size_t RemoveAsset(RecordLibrary& library, const AssetPath& path);

// An asset as a change left it, to take the change back or make it again: its fields and its
// expectations' rules, in their order.
struct AssetState {
    Asset asset;
    std::vector<assessment::ExpectationText> expectations;
};

// The asset of `path` and every asset below it, each before those below it. Throws EditRefused
// when it is missing.
std::vector<AssetState> AssetStates(RecordLibrary& library, const AssetPath& path);

// Adds the assets with their fields and expectations (each before those below it; levels missing
// above them are added without fields), in one change, the expectations kept with `user`.
// Throws EditRefused, changing nothing, when one of them is there already.
void RestoreAssets(RecordLibrary& library, std::span<const AssetState> states,
                   const std::string& user);

// Removes the assets, in one change, when each is still as `states` gives it (its fields and its
// expectations), no test belongs to it and no other asset lies below it. Throws EditRefused,
// changing nothing, otherwise: another program changed them meanwhile.
void RemoveAssetsAsLeft(RecordLibrary& library, std::span<const AssetState> states);

// EditAsset, when the asset of `left.asset.path` still has the fields of `left`; throws
// EditRefused, changing nothing, otherwise.
Asset EditAssetAsLeft(RecordLibrary& library, const AssetState& left, const AssetChanges& changes,
                      const std::optional<AssetPath>& rename);

// The changes that give an asset the fields of `asset` (every field given).
AssetChanges ChangesToFieldsOf(const Asset& asset);

// An asset in the tree, with its tests: those assigned to the asset itself.
struct AssetOverview {
    Asset asset;
    std::size_t depth = 0; // 0 for a top level
    std::size_t tests = 0;
    std::optional<LatestTest> latestTest; // its latest test with a real date, as it is; of a
    // relay with functions, the latest of its own and its functions' tests
    // The date of its latest test with a real date that did not fail (LatestCountedTestSql):
    // what the due date counts from; of a relay with functions, that of the part its due date
    // counts from (RollUpDue).
    std::optional<QDate> countsFrom;
    // With an interval and such a test: when it is due; of a relay with functions, when it is
    // due with them rolled up into it (RollUpDue).
    std::optional<QDate> due;
    // With an interval (of its own or of a function rolled up into it) and no such test: a part
    // of it was never tested.
    bool neverTested = false;
    // Why its latest test of some kind failed (FailedAssets); of a relay with functions, of
    // its own tests and its functions'.
    std::optional<FailedKinds> failed;
};

// The assets below and including `under` (every asset without it) in the tree's order: each
// asset before the assets below it, the levels in the order of their keys. Throws EditRefused
// when `under` names no asset.
std::vector<AssetOverview> ListAssets(RecordLibrary& library,
                                      const std::optional<AssetPath>& under);

// The date a test interval after `latest`: the same day of the month, or the month's last
// day where that day does not exist.
QDate DueDateAfter(const QDate& latest, int intervalMonths);

// The date of a stored test time ("2026-11-30T14:05:00"); nothing for none.
std::optional<QDate> TestDateOf(const std::string& testedAt);

} // namespace varne::library
