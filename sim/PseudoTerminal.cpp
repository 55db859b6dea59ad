/*
 * Opens and prepares a pseudo-terminal pair in the constructor, which throws std::system_error
 * carrying errno at the first call that fails. The other methods query and flush the bytes written
 * to the master that the client has not read yet. They act on the slave descriptor, whose input
 * queue holds those bytes. close() shuts only the master, so queries and flushes return or do
 * nothing afterwards.
 */
#include "sim/PseudoTerminal.h"

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <system_error>
#include <termios.h>

namespace varne {

namespace {

// errno is read when the exception is built, so this must be called right after the failing call.
[[noreturn]] void throwErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

// The order is required: grantpt and unlockpt must come before the slave's name is usable, and the
// name before the slave can be opened.
PseudoTerminal::PseudoTerminal()
    : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK)) {
    if (!master_.isOpen()) {
        throwErrno("posix_openpt");
    }
    if (::grantpt(master_.get()) != 0) {
        throwErrno("grantpt");
    }
    if (::unlockpt(master_.get()) != 0) {
        throwErrno("unlockpt");
    }
    char name[128];
    if (::ptsname_r(master_.get(), name, sizeof name) != 0) {
        throwErrno("ptsname");
    }
    devicePath_ = name;

    slave_ = FileDescriptor(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave_.isOpen()) {
        throwErrno("open pseudo-terminal device");
    }
    // Raw mode so that a client which does not set up the line itself still gets the bytes
    // unchanged and no echo of its requests.
    termios settings{};
    if (::tcgetattr(slave_.get(), &settings) != 0) {
        throwErrno("tcgetattr");
    }
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, B38400);
    ::cfsetospeed(&settings, B38400);
    if (::tcsetattr(slave_.get(), TCSANOW, &settings) != 0) {
        throwErrno("tcsetattr");
    }
}

std::size_t PseudoTerminal::unreadOutput() const {
    int count = 0;
    // Returns 0 after close() or when the ioctl fails, so a closed line reads as having nothing
    // unread.
    if (!master_.isOpen() || ::ioctl(slave_.get(), FIONREAD, &count) != 0 || count < 0) {
        return 0;
    }
    return static_cast<std::size_t>(count);
}

void PseudoTerminal::discardUnreadOutput() {
    // TCIFLUSH empties the slave's input queue, which holds the master's unread writes.
    if (master_.isOpen()) {
        ::tcflush(slave_.get(), TCIFLUSH);
    }
}

void PseudoTerminal::close() {
    master_.close();
}

} // namespace varne
