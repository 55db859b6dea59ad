#pragma once

namespace varne::cli {

// While it lives, Ctrl-C (SIGINT) and SIGTERM no longer end the program at once: they are noted,
// for long work that checks raised() to stop and clean up after itself (no partial file left).
// The handlers before it are restored when it goes.
class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    bool raised() const;

    // The exit status of a program a signal stopped: 128 and the signal's number.
    int exitStatus() const;
};

} // namespace varne::cli
