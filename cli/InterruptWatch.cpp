#include "cli/InterruptWatch.h"

#include <csignal>
#include <signal.h>

namespace varne::cli {

namespace {

volatile std::sig_atomic_t raisedSignal = 0;

extern "C" void noteSignal(int signal) {
    raisedSignal = signal;
}

struct sigaction previousInterrupt {};
struct sigaction previousTerminate {};

} // namespace

InterruptWatch::InterruptWatch() {
    raisedSignal = 0;
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInterrupt);
    sigaction(SIGTERM, &action, &previousTerminate);
}

InterruptWatch::~InterruptWatch() {
    sigaction(SIGINT, &previousInterrupt, nullptr);
    sigaction(SIGTERM, &previousTerminate, nullptr);
}

bool InterruptWatch::raised() const {
    return raisedSignal != 0;
}

int InterruptWatch::exitStatus() const {
    return 128 + static_cast<int>(raisedSignal);
}

} // namespace varne::cli
