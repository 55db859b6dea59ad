#pragma once

#include <QDate>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace varne::library {

// What the due date of an asset is worked out from.
struct DueFacts {
    std::int64_t id = 0;
    std::optional<std::int64_t> parentId;
    std::string kind;
    std::optional<int> intervalMonths;
    std::optional<QDate> latestCounted; // the date of its latest test that counts
    bool hasTests = false;              // tests of its own, failed ones too
};

// The due date of an asset with its functions rolled up into it.
struct RolledUpDue {
    bool neverTested = false;        // a part of it is due that has never been tested
    std::optional<QDate> due;        // otherwise the earliest due date of its parts
    std::optional<QDate> countsFrom; // the latest counted test of the part due first
};

// The due dates of the assets that are not functions, each with its functions rolled up: an
// asset's functions are the functions below it up to the next asset that is not one. Its parts
// are each function with a test interval (its own, else the asset's), and the asset itself
// when it has an interval and either tests of its own or no functions; a part is due its
// interval after its latest counted test, and never tested without one. The asset is due when
// any part is: never tested when one is, else on the earliest due date. An asset none of whose
// parts has an interval is left out, as is a function (its relay answers for it); a function
// with nothing but functions above it is an asset of its own.
std::unordered_map<std::int64_t, RolledUpDue> RollUpDue(const std::vector<DueFacts>& assets);

// Each function's asset, by id: the nearest asset above it that is not a function. A function
// with nothing but functions above it has none, and is not in the map.
std::unordered_map<std::int64_t, std::int64_t> FunctionOwners(const std::vector<DueFacts>& assets);

} // namespace varne::library
