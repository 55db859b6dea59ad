#pragma once

#include <cstdint>
#include <span>

namespace varne {

// Hears what a download does, tick by tick, for a trace of its schedule.
class DownloadObserver {
public:
    virtual ~DownloadObserver() = default;
    virtual void tickStarted() {}
    // A request frame was handed to the port.
    virtual void requestWritten(std::span<const std::uint8_t> /*frame*/) {}
    // A block of reply bytes reached the link layer.
    virtual void replyBlockReceived() {}
    // The report has been accepted and is about to be written.
    virtual void reportAccepted() {}
};

} // namespace varne
