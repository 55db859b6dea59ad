/*
 * Works out when each asset is due, with its functions folded into the nearest asset above them.
 * Owners indexes the facts by id and walks a function's parent chain up to the first asset that is
 * not a function; FunctionOwners and RollUpDue both rely on it. RollUpDue groups functions under
 * that owner, then feeds the owner's own interval and each function's into addPart, which keeps
 * the most pressing result. The DueFacts vector must stay alive and unchanged while an Owners
 * holds pointers into it.
 */
#include "library/DueRollUp.h"

#include "library/Assets.h"

namespace varne::library {

namespace {

constexpr const char* kFunction = "function";

struct Part {
    std::optional<QDate> latest;
    int intervalMonths = 0;
};

// Folds one part in. A part with no counted test makes the whole asset never tested and drops any
// due date, and no later part changes that. Otherwise the earlier due date wins, and a tie keeps
// the part seen first.
void addPart(RolledUpDue& rolled, const Part& part) {
    if (!part.latest) {
        rolled.neverTested = true;
        rolled.due.reset();
        rolled.countsFrom.reset();
        return;
    }
    if (rolled.neverTested) {
        return;
    }
    const QDate due = DueDateAfter(*part.latest, part.intervalMonths);
    if (!rolled.due || due < *rolled.due) {
        rolled.due = due;
        rolled.countsFrom = part.latest;
    }
}

} // namespace

namespace {

// The asset a function belongs to: the nearest above it that is not a function; none when
// there is none (a damaged tree whose levels loop ends too).
class Owners {
public:
    explicit Owners(const std::vector<DueFacts>& assets) {
        for (const DueFacts& a : assets) {
            byId_.emplace(a.id, &a);
        }
    }
    const DueFacts* of(const DueFacts& function) const {
        const DueFacts* at = &function;
        // The walk takes at most size()+1 steps, so a parent chain that loops ends with none
        // instead of running forever. A parent id missing from the facts also gives none.
        for (std::size_t steps = 0; steps <= byId_.size() && at->parentId; ++steps) {
            const auto found = byId_.find(*at->parentId);
            if (found == byId_.end()) {
                return nullptr;
            }
            at = found->second;
            if (at->kind != kFunction) {
                return at;
            }
        }
        return nullptr;
    }

private:
    std::unordered_map<std::int64_t, const DueFacts*> byId_;
};

} // namespace

std::unordered_map<std::int64_t, std::int64_t> FunctionOwners(const std::vector<DueFacts>& assets) {
    const Owners owners(assets);
    std::unordered_map<std::int64_t, std::int64_t> out;
    for (const DueFacts& a : assets) {
        if (a.kind == kFunction) {
            if (const DueFacts* owner = owners.of(a)) {
                out.emplace(a.id, owner->id);
            }
        }
    }
    return out;
}

std::unordered_map<std::int64_t, RolledUpDue> RollUpDue(const std::vector<DueFacts>& assets) {
    const Owners owners(assets);
    const auto ownerOf = [&owners](const DueFacts& function) { return owners.of(function); };
    std::unordered_map<std::int64_t, std::vector<const DueFacts*>> functionsOf;
    for (const DueFacts& a : assets) {
        if (a.kind == kFunction) {
            if (const DueFacts* owner = ownerOf(a)) {
                functionsOf[owner->id].push_back(&a);
            }
        }
    }
    std::unordered_map<std::int64_t, RolledUpDue> out;
    for (const DueFacts& a : assets) {
        if (a.kind == kFunction && ownerOf(a)) {
            continue;
        }
        const auto functions = functionsOf.find(a.id);
        const bool hasFunctions = functions != functionsOf.end();
        RolledUpDue rolled;
        bool anyPart = false;
        // The asset itself is a part only when it has an interval and either tests of its own or
        // no functions. A relay tested only through its functions is therefore not held never
        // tested because its own record is empty.
        if (a.intervalMonths && (a.hasTests || !hasFunctions)) {
            addPart(rolled, {a.latestCounted, *a.intervalMonths});
            anyPart = true;
        }
        if (hasFunctions) {
            for (const DueFacts* f : functions->second) {
                // A function without its own interval takes the asset's. Example: an asset of 12
                // months has two tested functions, one with 6 months and one with none. Their
                // parts are due 6 and 12 months after their own tests, and the earlier date is
                // kept.
                const std::optional<int> interval =
                    f->intervalMonths ? f->intervalMonths : a.intervalMonths;
                if (interval) {
                    addPart(rolled, {f->latestCounted, *interval});
                    anyPart = true;
                }
            }
        }
        if (anyPart) {
            out.emplace(a.id, rolled);
        }
    }
    return out;
}

} // namespace varne::library
