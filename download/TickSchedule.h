#pragma once

#include <cstdint>

namespace varne {

// When the ticks of a download come and how much time each one counts down the reply timers.
// The dialog's timing ticks once a period and counts exactly the period. The eager timing ticks
// at once when there is work (at the start, after a reply has come in, after a tick that moved
// the session on) and otherwise once a period; it counts the time that really passed, less the
// time spent gathering a reply that was arriving.
class TickSchedule {
public:
    TickSchedule(std::int32_t periodMs, bool eager)
        : periodMs_(periodMs), eager_(eager), nextTickMs_(eager ? 0 : periodMs) {}

    bool eager() const { return eager_; }
    // When the next tick is due, in milliseconds since the download started.
    std::int64_t nextTickMs() const { return nextTickMs_; }
    bool due(std::int64_t nowMs) const { return nowMs >= nextTickMs_; }

    // A tick runs at `nowMs`: the milliseconds it counts down the reply timers, of which
    // `gatheringMs` were spent reading a reply that was arriving.
    std::int32_t elapsedAt(std::int64_t nowMs, std::int64_t gatheringMs) const;
    // The tick at `nowMs` has run; `sessionMoved` when it changed the session's state.
    void ticked(std::int64_t nowMs, bool sessionMoved);
    // Bytes of a reply came in at `nowMs`.
    void replyArrived(std::int64_t nowMs);

private:
    std::int32_t periodMs_;
    bool eager_;
    std::int64_t nextTickMs_;
    std::int64_t lastTickMs_ = 0;
};

} // namespace varne
