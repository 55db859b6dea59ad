/*
 * Spells verdicts for output and for the --verdict option, reads either spelling back, and folds
 * several check verdicts into one.
 */
#include "assessment/Verdict.h"

#include <algorithm>

namespace varne::assessment {

std::string_view VerdictText(Verdict verdict) {
    switch (verdict) {
    case Verdict::Pass:
        return "pass";
    case Verdict::Fail:
        return "fail";
    case Verdict::NotAssessed:
        break;
    }
    return "not assessed";
}

std::string_view VerdictOptionText(Verdict verdict) {
    return verdict == Verdict::NotAssessed ? "not-assessed" : VerdictText(verdict);
}

std::optional<Verdict> ParseVerdict(std::string_view text) {
    // Matching is exact and case-sensitive; "pass" and "fail" are the same in both spellings, so
    // only the not-assessed verdict has two accepted forms.
    for (const Verdict v : {Verdict::Pass, Verdict::Fail, Verdict::NotAssessed}) {
        if (text == VerdictText(v) || text == VerdictOptionText(v)) {
            return v;
        }
    }
    return std::nullopt;
}

Verdict CombinedVerdict(std::span<const Verdict> verdicts) {
    const auto any = [verdicts](Verdict v) {
        return std::find(verdicts.begin(), verdicts.end(), v) != verdicts.end();
    };
    // Fail outranks pass: {Pass, NotAssessed, Fail} gives Fail, and an empty span gives
    // NotAssessed.
    return any(Verdict::Fail)   ? Verdict::Fail
           : any(Verdict::Pass) ? Verdict::Pass
                                : Verdict::NotAssessed;
}

} // namespace varne::assessment
