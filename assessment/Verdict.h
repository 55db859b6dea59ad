#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace varne::assessment {

enum class Verdict { Pass, Fail, NotAssessed };

// "pass", "fail", "not assessed": what reports, exports and the library write.
std::string_view VerdictText(Verdict verdict);

// "pass", "fail", "not-assessed": the spelling of --verdict.
std::string_view VerdictOptionText(Verdict verdict);

// Either spelling, exactly as written above; none for anything else.
std::optional<Verdict> ParseVerdict(std::string_view text);

// A test's verdict from those of its checks: fail when any check fails; otherwise pass when at
// least one passes; otherwise (no checks, or none assessed) not assessed.
Verdict CombinedVerdict(std::span<const Verdict> verdicts);

} // namespace varne::assessment
