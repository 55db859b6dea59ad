/*
 * While an InterruptWatch exists, noteSignal handles SIGINT and SIGTERM by storing the signal's
 * number in a file-scope flag, which raised and exitStatus read. The destructor puts back the
 * earlier handlers.
 */
#include "cli/InterruptWatch.h"

#include <csignal>

namespace varne::cli {

namespace {

// A signal handler may write a volatile sig_atomic_t; the constructor clears it so that a signal
// from before the watch does not count.
volatile std::sig_atomic_t raisedSignal = 0;

extern "C" void noteSignal(int signal) {
    raisedSignal = signal;
}

using Handler = void (*)(int);
Handler previousInterrupt = SIG_DFL;
Handler previousTerminate = SIG_DFL;

} // namespace

InterruptWatch::InterruptWatch() {
    raisedSignal = 0;
    previousInterrupt = std::signal(SIGINT, noteSignal);
    previousTerminate = std::signal(SIGTERM, noteSignal);
}

InterruptWatch::~InterruptWatch() {
    // SIG_ERR means installing failed, so the default action is restored instead.
    std::signal(SIGINT, previousInterrupt == SIG_ERR ? SIG_DFL : previousInterrupt);
    std::signal(SIGTERM, previousTerminate == SIG_ERR ? SIG_DFL : previousTerminate);
}

bool InterruptWatch::raised() const {
    return raisedSignal != 0;
}

int InterruptWatch::exitStatus() const {
    // For example, SIGINT (2) gives 130 and SIGTERM (15) gives 143.
    return 128 + static_cast<int>(raisedSignal);
}

} // namespace varne::cli
