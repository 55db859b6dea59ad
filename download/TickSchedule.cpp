/*
 * Holds when the next tick of a download is due and when the last one ran. A runner calls
 * elapsedAt and ticked around each tick, and replyArrived between ticks.
 */
#include "download/TickSchedule.h"

#include <algorithm>

namespace varne {

std::int32_t TickSchedule::elapsedAt(std::int64_t nowMs, std::int64_t gatheringMs) const {
    if (!eager_) {
        return periodMs_;
    }
    return static_cast<std::int32_t>(std::max<std::int64_t>(nowMs - lastTickMs_ - gatheringMs, 0));
}

void TickSchedule::ticked(std::int64_t nowMs, bool sessionMoved) {
    lastTickMs_ = nowMs;
    // Without a state change, a tick that is late skips the missed periods instead of running them
    // back to back.
    nextTickMs_ = eager_ && sessionMoved ? nowMs : std::max(nextTickMs_ + periodMs_, nowMs + 1);
}

void TickSchedule::replyArrived(std::int64_t nowMs) {
    if (eager_) {
        nextTickMs_ = nowMs;
    }
}

} // namespace varne
