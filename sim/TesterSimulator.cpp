/*
 * Plays the tester on a pseudo-terminal. run() polls the master side and a wake pipe, and feeds
 * incoming bytes to the RequestFramer. It answers each framed piece through send(), which paces
 * the writes at the line rate, and writeAll(), which waits while the client's buffer is full.
 * Every wait also polls the wake pipe, so requestStop() from another thread or a signal handler
 * ends them promptly. Settings passed to serve() are swapped in under a mutex at each request.
 * Each send also sets a deadline, after which reply bytes the client has not read are flushed.
 */
#include "sim/TesterSimulator.h"

#include "link/CheckByte.h"
#include "sim/ReportReply.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <system_error>
#include <unistd.h>

namespace varne {

namespace {

// Bytes 1..7 of the handshake reply: the tester's firmware identification.
constexpr std::array<std::uint8_t, 7> kFirmwareId{'V', 'R', 'N', '-', 'S', 'I', 'M'};
// Paced replies are written in chunks this size, each followed by a wait for its line time.
constexpr std::size_t kPaceChunk = 32;
// A client that reads nothing for this long has gone; the rest of the reply is dropped.
constexpr int kStallLimitMs = 2000;
// hexBytes logs at most this many bytes of a rejected piece.
constexpr std::size_t kLoggedBytes = 32;
// How long the link-closed fault waits for the client to read the part it sent.
constexpr std::chrono::seconds kLinkClosedGrace{2};
// The fixed wait before the link-closed fault first trusts the unread count.
constexpr std::chrono::milliseconds kLineSettle{100};

// Writes up to kLoggedBytes bytes as lowercase two-digit hex separated by spaces, e.g. {0x0a,
// 0xff} gives "0a ff". Longer input ends with " ...".
std::string hexBytes(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (std::size_t i = 0; i < std::min(bytes.size(), kLoggedBytes); ++i) {
        char hex[4];
        // Four chars hold a space, two digits and the terminator.
        std::snprintf(hex, sizeof hex, "%s%02x", i == 0 ? "" : " ", bytes[i]);
        text += hex;
    }
    if (bytes.size() > kLoggedBytes) {
        text += " ...";
    }
    return text;
}

// A duration of 1.7 s gives "1.700 s".
std::string seconds(std::chrono::steady_clock::duration d) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", std::chrono::duration<double>(d).count());
    return text;
}

// Rounds up so poll never wakes before the deadline: 0.2 ms left gives 1, and a past deadline
// gives 0, which makes poll return at once.
int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
        return 0;
    }
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

} // namespace

// Members are built in declaration order. terminal_ is built before devicePath_ copies its name,
// and settings_ before reportReply_ reads it, so reordering the fields would break both.
TesterSimulator::TesterSimulator(SimulatorSettings settings, LogSink log)
    : devicePath_(terminal_.devicePath()), settings_(std::move(settings)),
      reportReply_(reportReplyWithFault(settings_.reportReply, settings_.fault)),
      log_(std::move(log)) {
    // Non-blocking, so requestStop's write can never block. The read end is polled by run,
    // writeAll and waitUntil.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    wakeRead_ = FileDescriptor(fds[0]);
    wakeWrite_ = FileDescriptor(fds[1]);
}

// The flag is stored before the byte is written, so any poll woken by that byte already sees it
// set.
void TesterSimulator::requestStop() noexcept {
    stopRequested_.store(true);
    const std::uint8_t wake = 1;
    if (::write(wakeWrite_.get(), &wake, 1) < 0) {
        // The pipe is full, so run() has been woken already.
    }
}

// The layout is: the marker, seven firmware identification bytes, the value at
// kHandshakeValueIndex, a zero, then a check byte over everything before it.
std::array<std::uint8_t, TesterSimulator::kHandshakeReplySize>
TesterSimulator::handshakeReply(std::uint8_t value) {
    std::array<std::uint8_t, kHandshakeReplySize> reply{};
    reply[0] = kHandshakeReplyMarker;
    std::copy(kFirmwareId.begin(), kFirmwareId.end(), reply.begin() + 1);
    reply[kHandshakeValueIndex] = value;
    reply[kHandshakeReplySize - 2] = 0;
    reply[kHandshakeReplySize - 1] = checkByte(std::span(reply).first(kHandshakeReplySize - 1));
    return reply;
}

// Integer nanoseconds: 100 bytes are 1000 bits, and 1000 × 10^9 / 38400 truncates to 26 041 666
// ns, about 26 ms.
std::chrono::nanoseconds TesterSimulator::transmitTime(std::size_t byteCount) {
    const auto bits = static_cast<std::int64_t>(byteCount) * kBitsPerByte;
    return std::chrono::nanoseconds(bits * 1'000'000'000 / kBaudRate);
}

TesterSimulator::Outcome TesterSimulator::run() {
    std::array<std::uint8_t, 4096> buffer{};
    while (!stopRequested_.load()) {
        std::optional<Clock::time_point> deadline = framer_.deadline();
        // The poll timeout is the earlier of the framer's deadline and the unread check. With
        // neither pending, poll waits until input arrives or the wake pipe fires.
        if (unreadCheck_ && (!deadline || *unreadCheck_ < *deadline)) {
            deadline = unreadCheck_;
        }
        std::array<pollfd, 2> fds{
            {{terminal_.masterFd(), POLLIN, 0}, {wakeRead_.get(), POLLIN, 0}}};
        const int timeout = deadline ? millisecondsUntil(*deadline) : -1;
        if (::poll(fds.data(), fds.size(), timeout) < 0) {
            // A signal interrupted poll; the loop starts over and checks the stop flag again.
            if (errno == EINTR) {
                continue;
            }
            log(std::string("poll failed: ") + std::strerror(errno));
            return Outcome::Failed;
        }
        // Checked right after poll, so a stop signalled through the pipe returns Stopped without
        // handling input that arrived together with it.
        if (stopRequested_.load()) {
            break;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            const ssize_t n = ::read(terminal_.masterFd(), buffer.data(), buffer.size());
            if (n > 0) {
                const auto bytes = std::span(buffer).first(static_cast<std::size_t>(n));
                // One read can hold several requests or only part of one. The framer splits it
                // into pieces, which are answered in order, and any outcome ends run.
                for (const RequestFramer::Piece& piece : framer_.feed(bytes, Clock::now())) {
                    if (const std::optional<Outcome> end = handle(piece)) {
                        return *end;
                    }
                }
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                log(std::string("reading the line failed: ") + std::strerror(errno));
                return Outcome::Failed;
            }
        } else if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            log("the pseudo-terminal failed");
            return Outcome::Failed;
        }
        // After every wake-up, a partial request whose deadline has passed comes back as a piece
        // and is handled like any other.
        if (const std::optional<RequestFramer::Piece> stale = framer_.expire(Clock::now())) {
            if (const std::optional<Outcome> end = handle(*stale)) {
                return *end;
            }
        }
        // The check fires once: it is cleared here and set again by the next send.
        if (unreadCheck_ && Clock::now() >= *unreadCheck_) {
            unreadCheck_.reset();
            dropUnreadReply();
        }
    }
    return Outcome::Stopped;
}

// Only stores the settings. handle() takes them at the next request, so a reply in progress keeps
// the old ones, and a second call before then replaces the first.
void TesterSimulator::serve(std::vector<std::uint8_t> reportReply, FaultChoice fault) {
    const std::lock_guard lock(newSettingsMutex_);
    newSettings_ = NewSettings{std::move(reportReply), fault};
}

void TesterSimulator::takeNewSettings() {
    std::optional<NewSettings> taken;
    {
        const std::lock_guard lock(newSettingsMutex_);
        // The swap leaves newSettings_ empty, so each set of settings is applied once; the mutex
        // is held only for the swap.
        taken.swap(newSettings_);
    }
    if (taken) {
        settings_.reportReply = std::move(taken->reportReply);
        settings_.fault = taken->fault.fault;
        settings_.faultDelay = taken->fault.delay;
        // Only the report, fault and delay change. The handshake value, pacing and drop time stay
        // as they were.
        reportReply_ = reportReplyWithFault(settings_.reportReply, settings_.fault);
    }
}

std::optional<TesterSimulator::Outcome> TesterSimulator::handle(const RequestFramer::Piece& piece) {
    // Runs for rejected pieces too, so new settings apply even when the input is not a request.
    takeNewSettings();
    switch (piece.kind) {
    case RequestFramer::Kind::Handshake:
        return answerHandshake();
    case RequestFramer::Kind::Report:
        return answerReport();
    case RequestFramer::Kind::Rejected:
        log("not a request, not answered (" + std::to_string(piece.bytes.size()) +
            " bytes): " + hexBytes(piece.bytes));
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<TesterSimulator::Outcome> TesterSimulator::answerHandshake() {
    if (settings_.fault == SimulatorFault::NoReply) {
        log("handshake request: not answered (fault no-reply)");
        return std::nullopt;
    }
    const auto reply = handshakeReply(settings_.handshakeValue);
    // On Dropped, writeAll has already logged why, so no answer line is logged.
    switch (send(reply)) {
    case SendResult::Stopped:
        return Outcome::Stopped;
    case SendResult::Dropped:
        return std::nullopt;
    case SendResult::Sent:
        break;
    }
    log("handshake request: answered with 11 bytes, handshake value " +
        std::to_string(settings_.handshakeValue));
    return std::nullopt;
}

std::optional<TesterSimulator::Outcome> TesterSimulator::answerReport() {
    const SimulatorFault fault = settings_.fault;
    const std::string faultRemark = " (fault " + std::string(faultName(fault)) + ")";
    if (fault == SimulatorFault::NoReply) {
        log("report request: not answered" + faultRemark);
        return std::nullopt;
    }
    const std::span<const std::uint8_t> reply(reportReply_);
    const Clock::time_point start = Clock::now();

    // These three faults send the first half, using integer division: a 1001-byte reply goes out
    // as 500 bytes, then 501.
    if (fault == SimulatorFault::SplitReply || fault == SimulatorFault::Pause ||
        fault == SimulatorFault::LinkClosed) {
        const std::size_t half = reply.size() / 2;
        SendResult result = send(reply.first(half));
        if (result == SendResult::Sent && fault == SimulatorFault::LinkClosed) {
            // Closing the master throws away what the client has not read yet; let the bytes
            // reach it first, as they would reach the computer before a cable is pulled.
            // The terminal hands written bytes on to the reading side a moment later, so an
            // empty input queue means "read" only once that moment has passed.
            const Clock::time_point giveUp = Clock::now() + kLinkClosedGrace;
            if (!waitUntil(Clock::now() + kLineSettle)) {
                return Outcome::Stopped;
            }
            // Polls every 10 ms until the client has read everything or kLinkClosedGrace has
            // passed, whichever comes first.
            while (terminal_.unreadOutput() > 0 && Clock::now() < giveUp) {
                if (!waitUntil(Clock::now() + std::chrono::milliseconds(10))) {
                    return Outcome::Stopped;
                }
            }
            // run() returns LinkClosed after this, so no further request is served.
            terminal_.close();
            log("report request: sent " + std::to_string(half) + " of " +
                std::to_string(reply.size()) + " bytes, then closed the line" + faultRemark);
            return Outcome::LinkClosed;
        }
        if (result == SendResult::Stopped) {
            return Outcome::Stopped;
        }
        // Pause waits faultDelay between the halves; SplitReply waits kSplitPause.
        if (result == SendResult::Sent) {
            return sendInTwoParts(reply.subspan(half), fault == SimulatorFault::Pause
                                                           ? settings_.faultDelay
                                                           : kSplitPause);
        }
        // The first half was dropped, so the rest is not sent.
        return std::nullopt;
    }
    // The late wait is measured from before any byte is sent, and the logged time below includes
    // it.
    if (fault == SimulatorFault::Late && !waitUntil(start + settings_.faultDelay)) {
        return Outcome::Stopped;
    }

    switch (send(reply)) {
    case SendResult::Stopped:
        return Outcome::Stopped;
    case SendResult::Dropped:
        return std::nullopt;
    case SendResult::Sent:
        break;
    }
    std::string line = "report request: answered with " + std::to_string(reply.size()) +
                       " bytes in " + seconds(Clock::now() - start);
    if (fault == SimulatorFault::Late) {
        line += ", beginning " + seconds(settings_.faultDelay) + " after the request";
    }
    if (fault == SimulatorFault::BadChecksum) {
        line += ", wrong check byte";
    }
    log(fault == SimulatorFault::None ? line : line + faultRemark);
    return std::nullopt;
}

// Sends the rest of a reply whose first part has gone, after `pause`.
std::optional<TesterSimulator::Outcome>
TesterSimulator::sendInTwoParts(std::span<const std::uint8_t> rest,
                                std::chrono::milliseconds pause) {
    if (!waitUntil(Clock::now() + pause)) {
        return Outcome::Stopped;
    }
    switch (send(rest)) {
    case SendResult::Stopped:
        return Outcome::Stopped;
    case SendResult::Dropped:
        return std::nullopt;
    case SendResult::Sent:
        break;
    }
    // Logs the whole reply's length, not just the rest.
    const std::size_t total = reportReply_.size();
    log("report request: answered with " + std::to_string(total) + " bytes in two parts " +
        seconds(pause) + " apart (fault " + std::string(faultName(settings_.fault)) + ")");
    return std::nullopt;
}

TesterSimulator::SendResult TesterSimulator::send(std::span<const std::uint8_t> bytes) {
    // The deadline is the line time of these bytes plus dropUnreadAfter: 4001 bytes take about
    // 1.04 s, so the check comes about 4.04 s from now. Each send replaces the previous deadline.
    unreadCheck_ = Clock::now() + transmitTime(bytes.size()) + settings_.dropUnreadAfter;
    if (!settings_.paced) {
        return writeAll(bytes);
    }
    // Each chunk waits for the line time of everything sent so far, measured from one start,
    // so that rounding of the single waits does not add up.
    const Clock::time_point start = Clock::now();
    for (std::size_t sent = 0; sent < bytes.size();) {
        // A 100-byte reply goes out as chunks of 32, 32, 32 and 4. After the second chunk, the
        // wait ends at start + transmitTime(64), about 16.7 ms.
        const std::size_t chunk = std::min(kPaceChunk, bytes.size() - sent);
        const SendResult result = writeAll(bytes.subspan(sent, chunk));
        if (result != SendResult::Sent) {
            return result;
        }
        sent += chunk;
        if (!waitUntil(start + transmitTime(sent))) {
            return SendResult::Stopped;
        }
    }
    return SendResult::Sent;
}

TesterSimulator::SendResult TesterSimulator::writeAll(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        if (stopRequested_.load()) {
            return SendResult::Stopped;
        }
        const ssize_t n = ::write(terminal_.masterFd(), bytes.data(), bytes.size());
        if (n > 0) {
            // Partial writes are normal on a non-blocking master; the span advances past what was
            // taken.
            bytes = bytes.subspan(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN) {
            log(std::string("writing the reply failed: ") + std::strerror(errno));
            return SendResult::Dropped;
        }
        // The client's receive buffer is full: wait for it to read.
        std::array<pollfd, 2> fds{
            {{terminal_.masterFd(), POLLOUT, 0}, {wakeRead_.get(), POLLIN, 0}}};
        // Waits up to kStallLimitMs for room or a wake. Any result other than a timeout loops
        // back, where the stop flag is checked first.
        const int ready = ::poll(fds.data(), fds.size(), kStallLimitMs);
        if (ready == 0) {
            log("the client stopped reading; " + std::to_string(bytes.size()) +
                " bytes of the reply dropped");
            return SendResult::Dropped;
        }
    }
    return SendResult::Sent;
}

// Polls only the wake pipe, so line input arriving meanwhile stays queued for run. Early wakes
// just recompute the time left.
bool TesterSimulator::waitUntil(Clock::time_point deadline) {
    while (!stopRequested_.load()) {
        const int timeout = millisecondsUntil(deadline);
        if (timeout == 0) {
            return true;
        }
        pollfd wake{wakeRead_.get(), POLLIN, 0};
        ::poll(&wake, 1, timeout);
    }
    return false;
}

void TesterSimulator::dropUnreadReply() {
    // Logs only when there was something to discard.
    if (const std::size_t unread = terminal_.unreadOutput(); unread > 0) {
        terminal_.discardUnreadOutput();
        log("dropped " + std::to_string(unread) + " reply bytes that the client did not read");
    }
}

void TesterSimulator::log(const std::string& line) const {
    // With no sink set, log lines are dropped.
    if (log_) {
        log_(line);
    }
}

} // namespace varne
